package com.norvo.builder.it;

import com.norvo.builder.BuilderException;

import java.util.ArrayList;
import java.util.List;
import java.util.Objects;

/** Assertions that record failures and let the remaining cases run. */
final class Check {
    interface Body {
        void run() throws Exception;
    }

    private static final List<String> failures = new ArrayList<>();
    private static String currentCase = "";

    private Check() {
    }

    /** Runs one case; an unexpected exception fails it and the next case still runs. */
    static void run(String name, Body body) {
        currentCase = name;
        say("== " + name);
        try {
            body.run();
        } catch (Throwable t) {
            fail("unexpected " + t);
            t.printStackTrace();
        }
    }

    /** A marker line on standard output, where the natives' trace lines appear too. */
    static void say(String line) {
        System.out.println(line);
        System.out.flush();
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

    /** The call must return normally. */
    static void works(String what, Body call) {
        try {
            call.run();
        } catch (Throwable t) {
            fail(what + ": " + t);
        }
    }

    /** Exit status of the suite: 0 when nothing failed. */
    static int finish() {
        if (failures.isEmpty()) {
            System.err.println("all checks passed");
            return 0;
        }
        System.err.println(failures.size() + " check(s) failed:");
        failures.forEach(System.err::println);
        return 1;
    }
}
