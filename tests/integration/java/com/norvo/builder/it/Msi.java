package com.norvo.builder.it;

import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import java.util.TreeSet;
import java.util.concurrent.TimeUnit;

/** Reads packages with msitools, a reader independent of the builder. */
final class Msi {
    private Msi() {
    }

    static final class ToolFailure extends RuntimeException {
        private static final long serialVersionUID = 1L;

        ToolFailure(String message) {
            super(message);
        }
    }

    private static String run(String... command) {
        try {
            Process process = new ProcessBuilder(command).redirectErrorStream(true).start();
            byte[] output = process.getInputStream().readAllBytes();
            if (!process.waitFor(60, TimeUnit.SECONDS)) {
                process.destroyForcibly();
                throw new ToolFailure(String.join(" ", command) + ": timed out");
            }
            String text = new String(output, StandardCharsets.UTF_8);
            if (process.exitValue() != 0) {
                throw new ToolFailure(String.join(" ", command) + " exited with " + process.exitValue() + ": " + text);
            }
            return text;
        } catch (IOException e) {
            throw new ToolFailure(String.join(" ", command) + ": " + e);
        } catch (InterruptedException e) {
            Thread.currentThread().interrupt();
            throw new ToolFailure("interrupted");
        }
    }

    /**
     * The rows of a table as "msiinfo export" writes them (tab-separated, a null field empty),
     * sorted, so that sets of rows compare regardless of storage order.
     */
    static TreeSet<String> rows(Path pkg, String table) {
        List<String> lines = new ArrayList<>(Arrays.asList(run("msiinfo", "export", pkg.toString(), table)
                .split("\r?\n")));
        if (lines.size() < 3) {
            throw new ToolFailure("msiinfo export " + table + ": no header in " + lines);
        }
        return new TreeSet<>(lines.subList(3, lines.size()));
    }

    static TreeSet<String> rowSet(String... rows) {
        return new TreeSet<>(Arrays.asList(rows));
    }

    /** "msiinfo suminfo": the label before the first ": " to the rest of the line. */
    static Map<String, String> summary(Path pkg) {
        Map<String, String> fields = new LinkedHashMap<>();
        for (String line : run("msiinfo", "suminfo", pkg.toString()).split("\r?\n")) {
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
            run("msiinfo", "tables", pkg.toString());
            return true;
        } catch (ToolFailure e) {
            return false;
        }
    }
}
