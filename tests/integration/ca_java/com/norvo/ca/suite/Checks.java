package com.norvo.ca.suite;

import com.norvo.builder.BuilderException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.Objects;
import java.util.TreeSet;

/** Named checks that collect failures, so that every case runs; and package rows read by msiinfo. */
final class Checks {
    interface Body {
        void run() throws Exception;
    }

    private static final List<String> failures = new ArrayList<>();
    private static String currentCase = "";

    private Checks() {
    }

    static void run(String name, Body body) {
        currentCase = name;
        System.out.println("== " + name);
        try {
            body.run();
        } catch (Throwable t) {
            fail("unexpected " + t);
            t.printStackTrace();
        }
    }

    static void fail(String message) {
        String line = "FAIL [" + currentCase + "] " + message;
        failures.add(line);
        System.err.println(line);
    }

    static void equal(String what, Object expected, Object actual) {
        if (!Objects.equals(expected, actual)) {
            fail(what + "\n  expected: " + expected + "\n  actual:   " + actual);
        }
    }

    static void isTrue(String what, boolean condition) {
        if (!condition) {
            fail(what);
        }
    }

    /** The call must throw BuilderException with exactly this message. */
    static void fails(String what, String message, Body call) {
        try {
            call.run();
            fail(what + ": no BuilderException (expected \"" + message + "\")");
        } catch (BuilderException e) {
            equal(what + ": message", message, e.getMessage());
        } catch (Throwable t) {
            fail(what + ": expected BuilderException \"" + message + "\", got " + t);
        }
    }

    static void works(String what, Body call) {
        try {
            call.run();
        } catch (Throwable t) {
            fail(what + ": " + t);
        }
    }

    static int finish() {
        if (failures.isEmpty()) {
            System.err.println("all checks passed");
            return 0;
        }
        System.err.println(failures.size() + " check(s) failed:");
        failures.forEach(System.err::println);
        return 1;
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
