package com.norvo.testing;

import java.util.ArrayList;
import java.util.List;
import java.util.Objects;

/**
 * Assertions of the Java-driven test suites: they record failures and let the remaining cases
 * run; finish() gives the suite's exit status.
 */
public final class Check {
    public interface Body {
        void run() throws Exception;
    }

    private static final List<String> failures = new ArrayList<>();
    private static String currentCase = "";
    /** What fails() expects the API under test to throw. */
    private static Class<? extends Throwable> expectedFailure = Exception.class;

    private Check() {
    }

    /** The exception type that fails() expects, the API's own. */
    public static void expectFailuresOf(Class<? extends Throwable> type) {
        expectedFailure = type;
    }

    /** Runs one case; an unexpected exception fails it and the next case still runs. */
    public static void run(String name, Body body) {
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
    public static void say(String line) {
        System.out.println(line);
        System.out.flush();
    }

    public static void fail(String message) {
        String line = "FAIL [" + currentCase + "] " + message;
        failures.add(line);
        System.err.println(line);
    }

    public static void equal(String what, Object expected, Object actual) {
        if (!Objects.equals(expected, actual)) {
            fail(what + "\n  expected: " + expected + "\n  actual:   " + actual);
        }
    }

    public static void isTrue(String what, boolean condition) {
        if (!condition) {
            fail(what);
        }
    }

    /** The call must throw the expected exception type with exactly this message. */
    public static void fails(String what, String message, Body call) {
        try {
            call.run();
            fail(what + ": no " + expectedFailure.getSimpleName() + " (expected \"" + message + "\")");
        } catch (Throwable t) {
            if (expectedFailure.isInstance(t)) {
                equal(what + ": message", message, t.getMessage());
            } else {
                fail(what + ": expected " + expectedFailure.getSimpleName() + " \"" + message + "\", got " + t);
            }
        }
    }

    /** The call must throw the expected exception type with a message holding every one of `parts`. */
    public static void failsWith(String what, Body call, String... parts) {
        try {
            call.run();
            fail(what + ": no " + expectedFailure.getSimpleName());
        } catch (Throwable t) {
            if (!expectedFailure.isInstance(t)) {
                fail(what + ": expected " + expectedFailure.getSimpleName() + ", got " + t);
                return;
            }
            for (String part : parts) {
                if (t.getMessage() == null || !t.getMessage().contains(part)) {
                    fail(what + ": message \"" + t.getMessage() + "\" lacks \"" + part + "\"");
                }
            }
        }
    }

    /** The call must return normally. */
    public static void works(String what, Body call) {
        try {
            call.run();
        } catch (Throwable t) {
            fail(what + ": " + t);
        }
    }

    /** Exit status of the suite: 0 when nothing failed. */
    public static int finish() {
        if (failures.isEmpty()) {
            System.err.println("all checks passed");
            return 0;
        }
        System.err.println(failures.size() + " check(s) failed:");
        failures.forEach(System.err::println);
        return 1;
    }
}
