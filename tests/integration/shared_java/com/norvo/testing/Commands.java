package com.norvo.testing;

import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.TreeSet;
import java.util.concurrent.TimeUnit;

/** The independent tools the suites read results with: msitools, cabextract, gcab and the like. */
public final class Commands {
    /** A command that failed, timed out or could not start; the message holds what it said. */
    public static final class Failure extends RuntimeException {
        private static final long serialVersionUID = 1L;

        Failure(String message) {
            super(message);
        }
    }

    private Commands() {
    }

    /** Runs a command that must succeed within two minutes; returns its output and error output. */
    public static String output(String... command) {
        String line = String.join(" ", command);
        try {
            Process process = new ProcessBuilder(command).redirectErrorStream(true).start();
            byte[] output = process.getInputStream().readAllBytes();
            if (!process.waitFor(120, TimeUnit.SECONDS)) {
                process.destroyForcibly();
                throw new Failure(line + ": timed out");
            }
            String text = new String(output, StandardCharsets.UTF_8);
            if (process.exitValue() != 0) {
                throw new Failure(line + " exited with " + process.exitValue() + ": " + text);
            }
            return text;
        } catch (IOException e) {
            throw new Failure(line + ": " + e);
        } catch (InterruptedException e) {
            Thread.currentThread().interrupt();
            throw new Failure(line + ": interrupted");
        }
    }

    /**
     * The rows of a table as "msiinfo export" writes them (tab-separated, a null field empty),
     * sorted, so that sets of rows compare regardless of storage order.
     */
    public static TreeSet<String> msiRows(Path pkg, String table) {
        List<String> lines = new ArrayList<>(Arrays.asList(output("msiinfo", "export", pkg.toString(), table)
                .split("\r?\n")));
        if (lines.size() < 3) {
            throw new Failure("msiinfo export " + table + ": no header in " + lines);
        }
        return new TreeSet<>(lines.subList(3, lines.size()));
    }

    public static TreeSet<String> rowSet(String... rows) {
        return new TreeSet<>(Arrays.asList(rows));
    }
}
