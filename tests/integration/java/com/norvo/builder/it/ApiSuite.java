package com.norvo.builder.it;

import static com.norvo.testing.Check.equal;
import static com.norvo.testing.Check.fails;
import static com.norvo.testing.Check.isTrue;
import static com.norvo.testing.Check.works;
import static com.norvo.builder.it.Msi.rowSet;
import static com.norvo.builder.it.Msi.rows;

import com.norvo.builder.controller.Quenlo;
import com.norvo.testing.Check;

import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.attribute.PosixFilePermissions;
import java.util.ArrayList;
import java.util.List;
import java.util.Map;

/** The natives at imitation level 0: the rows they write, their errors, and the package's life. */
final class ApiSuite {
    static final String BASE = "base";
    static final String OUT = "pkgs";

    private ApiSuite() {
    }

    /** Describes a package through the natives and writes it; returns its path. */
    static Path build(String name, Check.Body describe) throws Exception {
        Quenlo.init(BASE, OUT, name);
        describe.run();
        Quenlo.flush();
        return Path.of(OUT, name);
    }

    static void run() {
        Check.run("calls before any init", ApiSuite::beforeInit);
        Check.run("Directory rows", ApiSuite::directories);
        Check.run("Component rows", ApiSuite::components);
        Check.run("Feature rows", ApiSuite::features);
        Check.run("FeatureComponents and CreateFolder rows", ApiSuite::assignments);
        Check.run("Shortcut rows", ApiSuite::shortcuts);
        Check.run("Upgrade rows", ApiSuite::upgrades);
        Check.run("Property rows", ApiSuite::properties);
        Check.run("summary information", ApiSuite::summary);
        Check.run("flush and terminate twice", ApiSuite::flushAndTerminate);
        Check.run("second init abandons the open package", ApiSuite::secondInit);
        Check.run("output folders and paths", ApiSuite::outputPaths);
        Check.run("failing init, then a working one", ApiSuite::initErrors);
        Check.run("failing calls, each followed by a working one", ApiSuite::callErrors);
        Check.run("no build log at level 0", () -> isTrue("quenlo.log must not exist", !Files.exists(Path.of("quenlo.log"))));
    }

    /** Every native that needs a package says so, and flush and terminate have nothing to do. */
    static void noPackage(String when) {
        String g = "{0C7A2F61-0B7E-4C9B-9A33-5B1F0E2D4A10}";
        Object[][] calls = {
            {"addProperty", (Check.Body) () -> Quenlo.addProperty("P", "v")},
            {"addFeatureComponent", (Check.Body) () -> Quenlo.addFeatureComponent("F", "C")},
            {"addUpgrade", (Check.Body) () -> Quenlo.addUpgrade(g, "1.0", "2.0", "1033", 0, null, "OLD")},
            {"setSummaryInfo", (Check.Body) () -> Quenlo.setSummaryInfo("t", "s", "a", "k", "c", "Intel;1033", g)},
            {"addDirectory", (Check.Body) () -> Quenlo.addDirectory("TARGETDIR", "", "SourceDir")},
            {"addComponent", (Check.Body) () -> Quenlo.addComponent("C", g, "TARGETDIR", 0, null)},
            {"addFeature", (Check.Body) () -> Quenlo.addFeature("F", null, "t", "d", 1, 1, null, 0)},
            {"addCreateFolder", (Check.Body) () -> Quenlo.addCreateFolder("TARGETDIR", "C")},
            {"addShortcut", (Check.Body) () -> Quenlo.addShortcut("S", "D", "N", "C", "T", null)},
        };
        for (Object[] call : calls) {
            fails(call[0] + " " + when, call[0] + ": no package is open", (Check.Body) call[1]);
        }
        works("flush " + when, Quenlo::flush);
        works("terminate " + when, Quenlo::terminate);
    }

    static void beforeInit() {
        noPackage("before init");
    }

    static void directories() throws Exception {
        Path pkg = build("directory.msi", () -> {
            Quenlo.addDirectory("TARGETDIR", "", "SourceDir");
            Quenlo.addDirectory("INSTALLDIR", "TARGETDIR", "App");
            Quenlo.addDirectory("INSTALLDIR", "TARGETDIR", "App2");
            Quenlo.addDirectory("Docs", "INSTALLDIR", "DOCUME~1|Documents and notes");
        });
        equal("Directory", rowSet("TARGETDIR\t\tSourceDir", "INSTALLDIR\tTARGETDIR\tApp2",
                "Docs\tINSTALLDIR\tDOCUME~1|Documents and notes"), rows(pkg, "Directory"));
    }

    static void components() throws Exception {
        Path pkg = build("component.msi", () -> {
            Quenlo.addComponent("Main", "{11111111-2222-3333-4444-555555555555}", "INSTALLDIR", 0, null);
            Quenlo.addComponent("Keyed", "{66666666-7777-8888-9999-AAAAAAAAAAAA}", "INSTALLDIR", 4, "KeyFile");
            Quenlo.addComponent("NoId", "", "INSTALLDIR", -2, "");
            Quenlo.addComponent("Main", "{BBBBBBBB-CCCC-DDDD-EEEE-FFFFFFFFFFFF}", "TARGETDIR", 8, null);
        });
        equal("Component", rowSet(
                "Main\t{BBBBBBBB-CCCC-DDDD-EEEE-FFFFFFFFFFFF}\tTARGETDIR\t8\t\t",
                "Keyed\t{66666666-7777-8888-9999-AAAAAAAAAAAA}\tINSTALLDIR\t4\t\tKeyFile",
                "NoId\t\tINSTALLDIR\t-2\t\t"), rows(pkg, "Component"));
    }

    static void features() throws Exception {
        Path pkg = build("feature.msi", () -> {
            Quenlo.addFeature("Complete", null, "Everything", "All of it", 1, 1, "INSTALLDIR", 0);
            Quenlo.addFeature("Docs", "Complete", null, "", 0, -1, "", 16);
            Quenlo.addFeature("Hidden", "Complete", "Hidden", null, -3, 0, null, -8);
            Quenlo.addFeature("Complete", null, "Everything 2", null, 2, 3, "TARGETDIR", 32);
        });
        equal("Feature", rowSet(
                "Complete\t\tEverything 2\t\t2\t3\tTARGETDIR\t32",
                "Docs\tComplete\t\t\t0\t-1\t\t16",
                "Hidden\tComplete\tHidden\t\t-3\t0\t\t-8"), rows(pkg, "Feature"));
    }

    static void assignments() throws Exception {
        Path pkg = build("assign.msi", () -> {
            Quenlo.addFeatureComponent("Complete", "Main");
            Quenlo.addFeatureComponent("Complete", "Main");
            Quenlo.addFeatureComponent("Complete", "Keyed");
            Quenlo.addFeatureComponent("Docs", "Main");
            Quenlo.addCreateFolder("INSTALLDIR", "Main");
            Quenlo.addCreateFolder("INSTALLDIR", "Main");
            Quenlo.addCreateFolder("TARGETDIR", "Main");
            Quenlo.addCreateFolder("INSTALLDIR", "Keyed");
        });
        equal("FeatureComponents", rowSet("Complete\tMain", "Complete\tKeyed", "Docs\tMain"),
                rows(pkg, "FeatureComponents"));
        equal("CreateFolder", rowSet("INSTALLDIR\tMain", "TARGETDIR\tMain", "INSTALLDIR\tKeyed"),
                rows(pkg, "CreateFolder"));
    }

    static void shortcuts() throws Exception {
        Path pkg = build("shortcut.msi", () -> {
            Quenlo.addShortcut("Start", "ProgramMenuFolder", "App", "Main", "Complete", null);
            Quenlo.addShortcut("Doc", "DesktopFolder", "README~1|Read me", "Keyed", "[#KeyFile]", "--readme");
            Quenlo.addShortcut("Start", "ProgramMenuFolder", "App2", "Main", "Complete", "");
        });
        equal("Shortcut", rowSet(
                "Start\tProgramMenuFolder\tApp2\tMain\tComplete\t\t\t\t\t\t\t",
                "Doc\tDesktopFolder\tREADME~1|Read me\tKeyed\t[#KeyFile]\t--readme\t\t\t\t\t\t"),
                rows(pkg, "Shortcut"));
    }

    static void upgrades() throws Exception {
        String code = "{5D2B8C11-7E4A-4F6B-A3C9-0E6D1F2A4B77}";
        Path pkg = build("upgrade.msi", () -> {
            Quenlo.addUpgrade(code, "1.0.0", "2.0.0", "1033", 256, "ALL", "OLDFOUND");
            // The same five key columns: Remove and ActionProperty are replaced.
            Quenlo.addUpgrade(code, "1.0.0", "2.0.0", "1033", 256, null, "OLDFOUND2");
            Quenlo.addUpgrade(code, null, "3.0.0", null, 0, null, "NEWER");
            // Without an action property or an upgrade code nothing is written.
            Quenlo.addUpgrade(code, "4.0", "5.0", "1033", 1, "ALL", "");
            Quenlo.addUpgrade(code, "4.0", "5.0", "1033", 1, "ALL", null);
            Quenlo.addUpgrade("", "4.0", "5.0", "1033", 1, "ALL", "SKIPPED");
            Quenlo.addUpgrade(null, "4.0", "5.0", "1033", 1, "ALL", "SKIPPED");
        });
        equal("Upgrade", rowSet(
                code + "\t1.0.0\t2.0.0\t1033\t256\t\tOLDFOUND2",
                code + "\t\t3.0.0\t\t0\t\tNEWER"), rows(pkg, "Upgrade"));
    }

    static void properties() throws Exception {
        Path pkg = build("property.msi", () -> {
            Quenlo.addProperty("ALLUSERS", "2");  // replaces the template's value
            Quenlo.addProperty("ProductName", "First");
            Quenlo.addProperty("ProductName", "Second");
            Quenlo.addProperty("Latin", "Größe");
            Quenlo.addProperty("EmptyValue", "");
            Quenlo.addProperty("NullValue", null);
            Quenlo.addProperty("", "no name");
            Quenlo.addProperty(null, "no name");
        });
        equal("Property", rowSet("ALLUSERS\t2", "ProductName\tSecond", "Latin\tGröße"), rows(pkg, "Property"));
    }

    static void summary() throws Exception {
        String code = "{2D3E4F50-6172-4839-A4B5-C6D7E8F90A1B}";
        Path full = build("summary.msi", () -> {
            Quenlo.setSummaryInfo("Installation Database", "Subject", "Author", "Key;Words", "Comments",
                    "Intel;1033", code);
            // Absent texts leave what the first call set.
            Quenlo.setSummaryInfo(null, "", "Second author", null, null, null, null);
        });
        Map<String, String> info = Msi.summary(full);
        equal("Title", "Installation Database", info.get("Title"));
        equal("Subject", "Subject", info.get("Subject"));
        equal("Author", "Second author", info.get("Author"));
        equal("Keywords", "Key;Words", info.get("Keywords"));
        equal("Comments", "Comments", info.get("Comments"));
        equal("Template", "Intel;1033", info.get("Template"));
        equal("Revision number", code, info.get("Revision number (UUID)"));
        equal("Version (id 14)", "110 (6e)", info.get("Version"));
        equal("Source (id 15)", "2 (2)", info.get("Source"));
        equal("Security (id 19)", "2 (2)", info.get("Security"));

        Path numbersOnly = build("summary-numbers.msi",
                () -> Quenlo.setSummaryInfo(null, null, null, null, null, null, null));
        info = Msi.summary(numbersOnly);
        equal("Version (id 14) with all texts absent", "110 (6e)", info.get("Version"));
        equal("Source (id 15) with all texts absent", "2 (2)", info.get("Source"));
        equal("Security (id 19) with all texts absent", "2 (2)", info.get("Security"));
        equal("Title with all texts absent", null, info.get("Title"));

        // Without the call the package has none of them: the numbers come from setSummaryInfo.
        Path none = build("summary-none.msi", () -> { });
        equal("Version without setSummaryInfo", null, Msi.summary(none).get("Version"));
    }

    static void flushAndTerminate() throws Exception {
        Path pkg = Path.of(OUT, "twice.msi");
        Quenlo.init(BASE, OUT, "twice.msi");
        Quenlo.addProperty("Written", "yes");
        works("first flush", Quenlo::flush);
        works("second flush", Quenlo::flush);
        works("terminate after flush", Quenlo::terminate);
        works("second terminate", Quenlo::terminate);
        equal("flushed package", rowSet("ALLUSERS\t1", "Written\tyes"), rows(pkg, "Property"));
        noPackage("after flush and terminate");

        // The same package again, abandoned: nothing is committed, and the earlier package
        // stays as it was, since only a flush replaces it.
        Quenlo.init(BASE, OUT, "twice.msi");
        Quenlo.addProperty("Abandoned", "yes");
        works("terminate", Quenlo::terminate);
        works("second terminate", Quenlo::terminate);
        works("flush after terminate", Quenlo::flush);
        equal("the earlier package is kept", rowSet("ALLUSERS\t1", "Written\tyes"), rows(pkg, "Property"));
    }

    static void secondInit() throws Exception {
        Quenlo.init(BASE, OUT, "first.msi");
        Quenlo.addProperty("Abandoned", "yes");
        Path second = build("second.msi", () -> Quenlo.addProperty("Kept", "yes"));
        isTrue("the first package is not committed", !Files.exists(Path.of(OUT, "first.msi")));
        equal("second package", rowSet("ALLUSERS\t1", "Kept\tyes"), rows(second, "Property"));
    }

    static void outputPaths() throws Exception {
        String absolute = Path.of(OUT, "abs", "x", "y").toAbsolutePath().toString();
        StringBuilder longFolder = new StringBuilder(Path.of(OUT, "long").toAbsolutePath().toString());
        for (int i = 0; i < 4; i++) {
            longFolder.append('/').append(String.valueOf((char) ('a' + i)).repeat(80));
        }
        isTrue("the long folder is longer than 259 characters", longFolder.length() > 259);
        String[][] cases = {
            // target folder as given, where the package must appear
            {OUT + "/trailing/", OUT + "/trailing/p.msi"},
            {OUT + "/deep/a/b/c", OUT + "/deep/a/b/c/p.msi"},
            {absolute, absolute + "/p.msi"},
            {longFolder.toString(), longFolder + "/p.msi"},
        };
        for (String[] c : cases) {
            Quenlo.init(BASE, c[0], "p.msi");
            Quenlo.addProperty("Folder", c[0]);
            Quenlo.flush();
            Path pkg = Path.of(c[1]);
            isTrue("package in " + c[0], Files.isRegularFile(pkg));
            if (Files.isRegularFile(pkg)) {
                equal("package in " + c[0], rowSet("ALLUSERS\t1", "Folder\t" + c[0]), rows(pkg, "Property"));
            }
        }

        // A read-only file in the way is replaced.
        Path readOnly = Path.of(OUT, "ro", "p.msi");
        Files.createDirectories(readOnly.getParent());
        Files.writeString(readOnly, "not a package");
        Files.setPosixFilePermissions(readOnly, PosixFilePermissions.fromString("r--r--r--"));
        build("ro/p.msi", () -> Quenlo.addProperty("Replaced", "yes"));
        equal("read-only file replaced", rowSet("ALLUSERS\t1", "Replaced\tyes"), rows(readOnly, "Property"));
    }

    static void initErrors() throws Exception {
        Files.createDirectories(Path.of(OUT));
        Files.writeString(Path.of(OUT, "plain-file"), "x");
        Object[][] cases = {
            {"null basedir", "init: basedir is missing", (Check.Body) () -> Quenlo.init(null, OUT, "e.msi")},
            {"empty basedir", "init: basedir is missing", (Check.Body) () -> Quenlo.init("", OUT, "e.msi")},
            {"null target folder", "init: targetFolder is missing", (Check.Body) () -> Quenlo.init(BASE, null, "e.msi")},
            {"null file name", "init: filename is missing", (Check.Body) () -> Quenlo.init(BASE, OUT, null)},
            {"empty target folder", "Cannot create output folder", (Check.Body) () -> Quenlo.init(BASE, "", "e.msi")},
            {"folder beneath a file", "Cannot create output folder",
                (Check.Body) () -> Quenlo.init(BASE, OUT + "/plain-file/sub", "e.msi")},
            {"no template", "MsiOpenDatabase() for merge database failed",
                (Check.Body) () -> Quenlo.init("no-such-base", OUT, "e.msi")},
        };
        int n = 0;
        for (Object[] c : cases) {
            fails((String) c[0], (String) c[1], (Check.Body) c[2]);
            String name = "after-init-error-" + (++n) + ".msi";
            Path pkg = build(name, () -> Quenlo.addProperty("Case", (String) c[0]));
            equal("package built after: " + c[0], rowSet("ALLUSERS\t1", "Case\t" + c[0]), rows(pkg, "Property"));
        }
    }

    static void callErrors() throws Exception {
        String g = "{0C7A2F61-0B7E-4C9B-9A33-5B1F0E2D4A10}";
        Object[][] cases = {
            {"addDirectory: directory is missing", (Check.Body) () -> Quenlo.addDirectory(null, "", "x")},
            {"addDirectory: directoryParent is missing", (Check.Body) () -> Quenlo.addDirectory("D", null, "x")},
            {"addDirectory: defaultDir is missing", (Check.Body) () -> Quenlo.addDirectory("D", "", null)},
            {"Directory", (Check.Body) () -> Quenlo.addDirectory("", "", "x")},
            {"DefaultDir", (Check.Body) () -> Quenlo.addDirectory("D", "", "")},
            {"Component", (Check.Body) () -> Quenlo.addComponent("", g, "TARGETDIR", 0, null)},
            {"Directory_", (Check.Body) () -> Quenlo.addComponent("C", g, null, 0, null)},
            {"Feature", (Check.Body) () -> Quenlo.addFeature(null, null, "t", "d", 1, 1, null, 0)},
            {"addFeatureComponent: feature is missing", (Check.Body) () -> Quenlo.addFeatureComponent(null, "C")},
            {"addFeatureComponent: feature is missing", (Check.Body) () -> Quenlo.addFeatureComponent("", "C")},
            {"addFeatureComponent: component is missing", (Check.Body) () -> Quenlo.addFeatureComponent("F", null)},
            {"addCreateFolder: component is missing", (Check.Body) () -> Quenlo.addCreateFolder("D", "")},
            {"Directory_", (Check.Body) () -> Quenlo.addCreateFolder(null, "C")},
            {"addShortcut: shortcut is missing", (Check.Body) () -> Quenlo.addShortcut(null, "D", "N", "C", "T", "a")},
            {"addShortcut: directory is missing", (Check.Body) () -> Quenlo.addShortcut("S", "", "N", "C", "T", "a")},
            {"addShortcut: name is missing", (Check.Body) () -> Quenlo.addShortcut("S", "D", null, "C", "T", "a")},
            {"addShortcut: component is missing", (Check.Body) () -> Quenlo.addShortcut("S", "D", "N", "", "T", "a")},
            {"addShortcut: target is missing", (Check.Body) () -> Quenlo.addShortcut("S", "D", "N", "C", null, "a")},
        };
        Quenlo.init(BASE, OUT, "errors.msi");
        List<String> expected = new ArrayList<>(List.of("ALLUSERS\t1"));
        int n = 0;
        for (Object[] c : cases) {
            String message = (String) c[0];
            fails("call " + (n + 1), message, (Check.Body) c[1]);
            String name = "After" + (++n);
            works("addProperty after call " + n, () -> Quenlo.addProperty(name, message));
            expected.add(name + "\t" + message);
        }
        Quenlo.flush();
        Path pkg = Path.of(OUT, "errors.msi");
        equal("rows of the working calls", new java.util.TreeSet<>(expected), rows(pkg, "Property"));
        for (String table : List.of("Directory", "Component", "Feature", "FeatureComponents", "CreateFolder",
                "Shortcut")) {
            equal("no row of a failing call in " + table, rowSet(), rows(pkg, table));
        }
    }
}
