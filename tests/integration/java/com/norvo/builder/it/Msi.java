package com.norvo.builder.it;

import com.norvo.testing.Commands;

import java.nio.file.Path;
import java.util.LinkedHashMap;
import java.util.Map;
import java.util.TreeSet;

/** Reads packages with msitools, a reader independent of the builder. */
final class Msi {
    private Msi() {
    }

    /** The rows of a table as msiinfo exports them, sorted. */
    static TreeSet<String> rows(Path pkg, String table) {
        return Commands.msiRows(pkg, table);
    }

    static TreeSet<String> rowSet(String... rows) {
        return Commands.rowSet(rows);
    }

    /** "msiinfo suminfo": the label before the first ": " to the rest of the line. */
    static Map<String, String> summary(Path pkg) {
        Map<String, String> fields = new LinkedHashMap<>();
        for (String line : Commands.output("msiinfo", "suminfo", pkg.toString()).split("\r?\n")) {
            int colon = line.indexOf(": ");
            if (colon > 0) {
                fields.put(line.substring(0, colon), line.substring(colon + 2));
            }
        }
        return fields;
    }

    /** Whether msitools can open the file as a package. */
    static boolean readable(Path pkg) {
        try {
            Commands.output("msiinfo", "tables", pkg.toString());
            return true;
        } catch (Commands.Failure e) {
            return false;
        }
    }
}
