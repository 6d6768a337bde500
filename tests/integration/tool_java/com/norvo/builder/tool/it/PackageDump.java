package com.norvo.builder.tool.it;

import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;

/**
 * A package as msitools read it, independently of the builder: the tables that msidump writes,
 * the summary information that msiinfo prints, and the files that msiextract unpacks.
 */
final class PackageDump {
    /** One row, by column name; a null field is the empty string, as the readers show it. */
    record Row(Map<String, String> fields) {
        String get(String column) {
            String value = fields.get(column);
            if (value == null) {
                throw new IllegalArgumentException("no column " + column + " in " + fields.keySet());
            }
            return value;
        }
    }

    private final Path pkg;
    private final Path dumpDir;

    /** Dumps the package's tables into work/NAME.tables. */
    PackageDump(Path pkg, Path work) throws IOException {
        this.pkg = pkg;
        this.dumpDir = work.resolve(pkg.getFileName() + ".tables");
        Files.createDirectories(dumpDir);
        Tool.check("msidump", "-d", dumpDir.toString(), pkg.toString());
    }

    List<Row> table(String name) throws IOException {
        List<String> lines = Files.readAllLines(dumpDir.resolve(name + ".idt"), StandardCharsets.UTF_8);
        String[] columns = lines.get(0).split("\t", -1);
        List<Row> rows = new ArrayList<>();
        for (String line : lines.subList(3, lines.size())) {
            if (line.isEmpty()) {
                continue;
            }
            String[] values = line.split("\t", -1);
            if (values.length != columns.length) {
                throw new IllegalStateException(name + ": " + values.length + " fields in '" + line + "'");
            }
            Map<String, String> fields = new LinkedHashMap<>();
            for (int i = 0; i < columns.length; i++) {
                fields.put(columns[i], values[i]);
            }
            rows.add(new Row(fields));
        }
        return rows;
    }

    /** Rows by the value of their first column. */
    Map<String, Row> keyed(String name) throws IOException {
        Map<String, Row> byKey = new LinkedHashMap<>();
        for (Row row : table(name)) {
            byKey.put(row.fields().values().iterator().next(), row);
        }
        return byKey;
    }

    /** The Property table as a map. */
    Map<String, String> properties() throws IOException {
        Map<String, String> values = new LinkedHashMap<>();
        for (Row row : table("Property")) {
            values.put(row.get("Property"), row.get("Value"));
        }
        return values;
    }

    /** "msiinfo suminfo": the label before the first ": " to the rest of the line. */
    Map<String, String> summary() {
        Map<String, String> fields = new LinkedHashMap<>();
        for (String line : Tool.check("msiinfo", "suminfo", pkg.toString()).split("\r?\n")) {
            int colon = line.indexOf(": ");
            if (colon > 0) {
                fields.put(line.substring(0, colon), line.substring(colon + 2));
            }
        }
        return fields;
    }

    /** Unpacks the files with msiextract into a fresh folder and returns it. */
    Path extract(Path work) throws IOException {
        Path target = work.resolve(pkg.getFileName() + ".extracted");
        Files.createDirectories(target);
        Tool.check("msiextract", "-C", target.toString(), pkg.toString());
        return target;
    }
}
