package com.norvo.builder.tool.it;

import java.util.ArrayList;
import java.util.List;
import java.util.Objects;

/** Assertions that record failures and let the remaining cases run. */
final class Expect {
    interface Body {
        void run() throws Exception;
    }

    private static final List<String> failures = new ArrayList<>();
    private static String currentCase = "";

    private Expect() {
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
        System.out.println(line);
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

    static int finish() {
        if (failures.isEmpty()) {
            System.out.println("all checks passed");
            return 0;
        }
        System.out.println(failures.size() + " check(s) failed:");
        failures.forEach(System.out::println);
        return 1;
    }
}
