package com.norvo.builder.it;

import static com.norvo.testing.Check.equal;
import static com.norvo.testing.Check.fails;
import static com.norvo.testing.Check.isTrue;
import static com.norvo.testing.Check.say;
import static com.norvo.testing.Check.works;
import static com.norvo.builder.it.Msi.rowSet;
import static com.norvo.builder.it.Msi.rows;

import com.norvo.builder.controller.Quenlo;
import com.norvo.testing.Check;

import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;

/**
 * Imitation levels, the build log and the trace lines. The suite's standard output, where the
 * natives print their trace lines between the markers written here, is compared line by line
 * with expected/levels.out by the test driver.
 */
final class LevelsSuite {
    static final String BASE = "base";
    static final String TEMPLATE = "base/Templates/EmptyInstaller.msi";
    static final Path LOG = Path.of("quenlo.log");
    static final String GUID = "{4A9E2C1B-7D3F-4E5A-8B6C-9D0E1F2A3B4C}";

    private LevelsSuite() {
    }

    static void run() {
        Check.run("level 0: trace lines", LevelsSuite::levelZero);
        Check.run("level 1: build log", LevelsSuite::levelOne);
        Check.run("negative level: build log, open package abandoned", LevelsSuite::negativeLevel);
        Check.run("level 8: context and log, no package", LevelsSuite::levelEight);
        Check.run("level 9: arguments converted only", () -> silentLevel(9));
        Check.run("level 10: natives return at once", () -> silentLevel(10));
        Check.run("back to level 0", LevelsSuite::backToZero);
    }

    /** The build log, with the random part of each staging folder's name as "XXXXXX". */
    static String log() throws IOException {
        return Files.exists(LOG)
                ? new String(Files.readAllBytes(LOG), StandardCharsets.UTF_8)
                        .replaceAll("/\\.quenlo-[A-Za-z0-9]{6}/", "/.quenlo-XXXXXX/")
                : null;
    }

    static String lines(String... lines) {
        return String.join("\r\n", lines) + "\r\n";
    }

    static void levelZero() throws Exception {
        Quenlo.init(BASE, "out0", "p.msi");
        Quenlo.setSummaryInfo(null, null, null, null, null, null, null);
        Quenlo.addDirectory("TARGETDIR", "", "SourceDir");
        Quenlo.addDirectory("APPDIR", "TARGETDIR", "App");
        say("-- natives without a trace line");
        Quenlo.addComponent("Main", GUID, "APPDIR", 0, null);
        Quenlo.addFeatureComponent("Complete", "Main");
        Quenlo.addProperty("ProductName", "Levels");
        Quenlo.addUpgrade(GUID, null, "1.0", null, 0, null, "OLDFOUND");
        say("-- traced natives, absent texts among the arguments");
        Quenlo.addFeature("Complete", null, "", "All", -1, 0, null, 16);
        Quenlo.addCreateFolder("APPDIR", "Main");
        Quenlo.addShortcut("Start", "APPDIR", "App", "Main", "Complete", null);
        Quenlo.addShortcut("Doc", "APPDIR", "Doc", "Main", "[APPDIR]", "--x");
        say("-- the trace line comes before the work, which fails here");
        fails("CreateFolder row without a directory", "Directory_", () -> Quenlo.addCreateFolder("", "Main"));
        say("-- flush and terminate");
        Quenlo.flush();
        Quenlo.terminate();
        equal("package written at level 0", rowSet("ALLUSERS\t1", "ProductName\tLevels"),
                rows(Path.of("out0", "p.msi"), "Property"));
        equal("no build log at level 0", null, log());
    }

    static void levelOne() throws Exception {
        Quenlo.setImitMode(1);
        Quenlo.init(BASE, "out1", "p.msi");
        equal("log after init", lines("Log started", "Full output path out1/p.msi", "Create empty msi file",
                "Merge with " + TEMPLATE, "Create temp cab file: out1/.quenlo-XXXXXX/media.cab"), log());
        Quenlo.addProperty("Level", "1");
        Quenlo.flush();
        equal("package written at level 1", rowSet("ALLUSERS\t1", "Level\t1"), rows(Path.of("out1", "p.msi"), "Property"));

        Quenlo.init(BASE, "out1", "p.msi");
        Files.writeString(Path.of("out1", "plain"), "x");
        fails("folder beneath a file", "Cannot create output folder", () -> Quenlo.init(BASE, "out1/plain/sub", "q.msi"));
        Quenlo.init(BASE, "out1", "open.msi");
        Quenlo.addProperty("Abandoned", "yes");
        equal("log after three more inits", lines("Log started",
                "Full output path out1/p.msi", "Create empty msi file", "Merge with " + TEMPLATE,
                "Create temp cab file: out1/.quenlo-XXXXXX/media.cab",
                "Full output path out1/p.msi", "Path is exist. Try to remove", "Create empty msi file",
                "Merge with " + TEMPLATE, "Create temp cab file: out1/.quenlo-XXXXXX/media.cab",
                "Cannot create out1/plain/sub",
                "Full output path out1/open.msi", "Create empty msi file", "Merge with " + TEMPLATE,
                "Create temp cab file: out1/.quenlo-XXXXXX/media.cab"), log());
    }

    static void negativeLevel() throws Exception {
        String before = log();
        Quenlo.setImitMode(-5);
        equal("the forgotten context stops its log", before + lines("Log stopped"), log());
        isTrue("the package open at setImitMode is not committed", !Files.exists(Path.of("out1", "open.msi")));
        Quenlo.init(BASE, "outn", "p.msi");
        equal("a new context logs afresh", lines("Log started", "Full output path outn/p.msi",
                "Create empty msi file", "Merge with " + TEMPLATE, "Create temp cab file: outn/.quenlo-XXXXXX/media.cab"), log());
        Quenlo.flush();
        isTrue("package written at level -5", Msi.readable(Path.of("outn", "p.msi")));
    }

    static void levelEight() throws Exception {
        Quenlo.setImitMode(8);
        Quenlo.init(BASE, "out8", "p.msi");
        equal("log at level 8", lines("Log started"), log());
        isTrue("no output folder at level 8", !Files.exists(Path.of("out8")));
        works("flush at level 8", Quenlo::flush);
        works("terminate at level 8", Quenlo::terminate);
        say("-- natives that need the package");
        fails("addDirectory at level 8", "addDirectory: no package is open",
                () -> Quenlo.addDirectory("TARGETDIR", "", "SourceDir"));
        fails("setSummaryInfo at level 8", "setSummaryInfo: no package is open",
                () -> Quenlo.setSummaryInfo("t", null, null, null, null, null, null));
        fails("addProperty at level 8", "addProperty: no package is open", () -> Quenlo.addProperty("P", "v"));
        equal("log after level 8 calls", lines("Log started"), log());
    }

    static void silentLevel(int level) throws Exception {
        Quenlo.setImitMode(level);
        String stopped = lines("Log started", "Log stopped");
        equal("the level 8 log, stopped", stopped, log());
        String folder = "out" + level;
        Quenlo.init(BASE, folder, "p.msi");
        isTrue("no output folder", !Files.exists(Path.of(folder)));
        say("-- gated natives, absent required arguments included");
        works("addDirectory", () -> Quenlo.addDirectory(null, null, null));
        works("addComponent", () -> Quenlo.addComponent(null, null, null, 0, null));
        works("addFeature", () -> Quenlo.addFeature(null, null, null, null, 0, 0, null, 0));
        works("addCreateFolder", () -> Quenlo.addCreateFolder(null, null));
        works("addShortcut", () -> Quenlo.addShortcut(null, null, null, null, null, null));
        works("addFile", () -> Quenlo.addFile(null, null, null, 0, null));
        works("flush", Quenlo::flush);
        works("terminate", Quenlo::terminate);
        say("-- natives without a gate");
        fails("setSummaryInfo", "setSummaryInfo: no package is open",
                () -> Quenlo.setSummaryInfo("t", null, null, null, null, null, null));
        fails("addProperty", "addProperty: no package is open", () -> Quenlo.addProperty("P", "v"));
        fails("addFeatureComponent", "addFeatureComponent: no package is open",
                () -> Quenlo.addFeatureComponent("F", "C"));
        fails("addUpgrade", "addUpgrade: no package is open",
                () -> Quenlo.addUpgrade(GUID, null, "1.0", null, 0, null, "OLDFOUND"));
        equal("no new log", stopped, log());
    }

    static void backToZero() throws Exception {
        String before = log();
        Quenlo.setImitMode(0);
        Quenlo.init(BASE, "outz", "p.msi");
        Quenlo.addProperty("Back", "yes");
        Quenlo.flush();
        equal("package written after level 10", rowSet("ALLUSERS\t1", "Back\tyes"),
                rows(Path.of("outz", "p.msi"), "Property"));
        equal("level 0 writes no log", before, log());
    }
}
