package com.norvo.builder.it;

import com.norvo.builder.BuilderException;
import com.norvo.testing.Check;

/**
 * Runs one suite of builder checks in this VM. The working directory is the suite's own empty
 * folder holding "base", a link to the build tree with Templates/EmptyInstaller.msi; packages
 * are written beneath it.
 */
public final class Suites {
    private Suites() {
    }

    public static void main(String[] args) {
        Check.expectFailuresOf(BuilderException.class);
        if (args.length != 1) {
            System.err.println("usage: Suites api|levels|files|hardening");
            System.exit(2);
        }
        switch (args[0]) {
            case "api" -> ApiSuite.run();
            case "levels" -> LevelsSuite.run();
            case "files" -> FilesSuite.run();
            case "hardening" -> HardeningSuite.run();
            default -> {
                System.err.println("unknown suite " + args[0]);
                System.exit(2);
            }
        }
        System.exit(Check.finish());
    }
}
