package com.norvo.ca.suite;

import java.nio.charset.StandardCharsets;
import java.nio.file.Path;
import java.util.Arrays;
import java.util.List;
import java.util.TreeSet;

/** Package rows read by msiinfo, and the commands that read them. */
final class Checks {
    private Checks() {
    }

    /** Standard output of a command that must succeed. */
    static String tool(String... command) throws Exception {
        Process process = new ProcessBuilder(command).redirectErrorStream(true).start();
        String output = new String(process.getInputStream().readAllBytes(), StandardCharsets.UTF_8);
        if (process.waitFor() != 0) {
            throw new IllegalStateException(String.join(" ", command) + " failed: " + output);
        }
        return output;
    }

    /** The rows of a table as "msiinfo export" writes them (tab-separated), sorted. */
    static TreeSet<String> rows(Path pkg, String table) throws Exception {
        List<String> lines = Arrays.asList(tool("msiinfo", "export", pkg.toString(), table).split("\r?\n"));
        return new TreeSet<>(lines.subList(Math.min(3, lines.size()), lines.size()));
    }

    static TreeSet<String> rowSet(String... rows) {
        return new TreeSet<>(Arrays.asList(rows));
    }
}
