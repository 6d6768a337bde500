package com.norvo.builder.merge.it;

import com.norvo.testing.Check;
import com.norvo.testing.Commands;

import com.norvo.builder.BuilderException;
import com.norvo.builder.controller.Quenlo;

import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.Arrays;
import java.util.List;
import java.util.Map;
import java.util.TreeSet;

/**
 * Merge modules through the natives in a real VM, the packages read back with msidump,
 * msiinfo, msiextract, cabextract and gcab. Each phase runs in a VM of its own:
 * <ul>
 * <li>"build": packages built with files; merging refused before flush; modules merged with
 * addMergeModule; refused modules leave the package as it was;</li>
 * <li>"full": a VM that never called init: "Maker not initialized", and addMergeModuleFull on
 * a package built by the "build" phase;</li>
 * <li>"wine": one installable package with a merged module, for the Wine install check.</li>
 * </ul>
 * Arguments: phase, base directory, folder of the fixture modules, work folder.
 */
public final class MergeSuite {
    static final String G = "5F3C7E12_8D4B_4A61_9C2E_1B7D3F6A8E40";
    static String base;
    static Path modules;
    static Path work;

    private MergeSuite() {
    }

    public static void main(String[] args) throws Exception {
        if (args.length != 4) {
            System.err.println("usage: MergeSuite build|full|wine BASEDIR MODULES WORK");
            System.exit(2);
        }
        base = args[1];
        modules = Path.of(args[2]);
        work = Path.of(args[3]);
        Check.expectFailuresOf(BuilderException.class);
        switch (args[0]) {
            case "build" -> {
                Check.run("merging waits for flush", MergeSuite::refusedBeforeFlush);
                Check.run("modules merged with addMergeModule", MergeSuite::mergedAfterFlush);
                Check.run("refused modules leave the package unchanged", MergeSuite::refusals);
            }
            case "full" -> {
                Check.run("no context", MergeSuite::noContext);
                Check.run("modules merged with addMergeModuleFull", MergeSuite::mergedFull);
            }
            case "wine" -> Check.run("installable package with a module", MergeSuite::installable);
            default -> {
                System.err.println("unknown phase " + args[0]);
                System.exit(2);
            }
        }
        System.exit(Check.finish());
    }

    // ---- tools

    /** The rows of a table as msidump writes them (tab-separated, a null field empty). */
    static TreeSet<String> rows(Path pkg, String table) throws Exception {
        Path dump = Files.createTempDirectory(work, "dump");
        Commands.output("msidump", "-t", "-d", dump.toString(), pkg.toString());
        List<String> lines = Arrays.asList(Files.readString(dump.resolve(table + ".idt"), StandardCharsets.UTF_8)
                .split("\r?\n"));
        return new TreeSet<>(lines.subList(3, lines.size()));
    }

    static TreeSet<String> set(String... rows) {
        return new TreeSet<>(Arrays.asList(rows));
    }

    static void contains(String what, TreeSet<String> actual, String... expected) {
        for (String row : expected) {
            if (!actual.contains(row)) {
                Check.fail(what + ": no row \"" + row.replace("\t", "\\t") + "\" in " + actual);
            }
        }
    }

    // ---- packages

    static String module(String name) {
        return modules.resolve(name + ".msm").toString();
    }

    static final Map<String, String> PAYLOAD = Map.of(
            "a", "first payload file\n",
            "b", "",
            "c", "third one, a little longer than the others\n".repeat(2000));

    /** A package with a folder tree, one component, a feature and three files, not flushed. */
    static Path describe(String folder, String name) throws IOException {
        Path sources = Files.createDirectories(work.resolve("src"));
        Quenlo.init(base, work.resolve(folder).toString(), name);
        Quenlo.addDirectory("TARGETDIR", "", "SourceDir");
        Quenlo.addDirectory("ProgramFilesFolder", "TARGETDIR", ".");
        Quenlo.addDirectory("APPDIR", "ProgramFilesFolder", "QuenloMergeCheck");
        Quenlo.addComponent("Main", "{6A0E2C4D-1B3F-4D5A-8C7E-9F1A2B3C4D5E}", "APPDIR", 0, "a");
        Quenlo.addFeature("Complete", null, "Complete", null, 1, 1, "APPDIR", 0);
        Quenlo.addFeatureComponent("Complete", "Main");
        for (String key : List.of("a", "b", "c")) {
            Path source = sources.resolve(key + ".txt");
            Files.writeString(source, PAYLOAD.get(key));
            Quenlo.addFile(key, "Main", key + ".txt", 0, source.toString());
        }
        return work.resolve(folder).resolve(name);
    }

    static Path build(String folder, String name) throws IOException {
        Path pkg = describe(folder, name);
        Quenlo.flush();
        return pkg;
    }

    /** The package and the merged widgets module read back by independent tools. */
    static void expectWidgets(Path pkg, String cabinetStream, int disk) throws Exception {
        contains("Directory", rows(pkg, "Directory"),
                "WidgetsDir." + G + "\tAPPDIR\tWidgets",
                "DocsDir." + G + "\tWidgetsDir." + G + "\tdocs",
                "DeepDir." + G + "\tDocsDir." + G + "\tdeep");
        if (rows(pkg, "Directory").stream().filter(r -> r.startsWith("TARGETDIR\t")).count() != 1) {
            Check.fail("Directory: TARGETDIR is not the package's one root");
        }
        contains("FeatureComponents", rows(pkg, "FeatureComponents"),
                "Complete\tWidgetCore." + G, "Complete\tWidgetDocs." + G, "Complete\tWidgetDeep." + G);
        contains("File", rows(pkg, "File"),
                "a\tMain\ta.txt\t19\t\t\t\t1",
                "Deep." + G + "\tWidgetDeep." + G + "\tdata.txt\t41600\t\t\t\t4",
                "Core." + G + "\tWidgetCore." + G + "\twidget.txt\t12\t\t\t\t5",
                "Readme." + G + "\tWidgetDocs." + G + "\treadme.txt\t15\t\t\t\t6",
                "Empty." + G + "\tWidgetDeep." + G + "\tempty.txt\t0\t\t\t\t7");
        contains("InstallExecuteSequence", rows(pkg, "InstallExecuteSequence"),
                "SetWidgetsFlag." + G + "\tNOT Installed\t1001", "SetWidgetsChain." + G + "\t\t1002",
                "SetWidgetsEarly." + G + "\t\t1399", "InstallFiles\t\t4000");
        contains("Media", rows(pkg, "Media"),
                "1\t3\t\t#media.cab\t\t", disk + "\t7\t\t#" + cabinetStream + "\t\t");
        contains("WidgetSettings", rows(pkg, "WidgetSettings"), "colour\tblue", "size\t3");

        Path cab = work.resolve(pkg.getFileName() + "." + cabinetStream);
        Files.write(cab, new ProcessBuilder("msiinfo", "extract", pkg.toString(), cabinetStream).start()
                .getInputStream().readAllBytes());
        if (!Commands.output("cabextract", "-t", cab.toString()).contains("All done, no errors")) {
            Check.fail("cabextract -t rejects " + cabinetStream);
        }
        Commands.output("gcab", "-t", cab.toString());

        Path out = work.resolve(pkg.getFileName() + ".extracted");
        Commands.output("msiextract", "-C", out.toString(), pkg.toString());
        Path app = out.resolve("Program Files").resolve("QuenloMergeCheck");
        for (String key : List.of("a", "b", "c")) {
            Check.equal("extracted " + key, PAYLOAD.get(key), Files.readString(app.resolve(key + ".txt")));
        }
        Check.equal("widget.txt", "widget core\n", Files.readString(app.resolve("Widgets/widget.txt")));
        Check.equal("readme.txt", "Read me first.\n", Files.readString(app.resolve("Widgets/docs/readme.txt")));
        Check.equal("data.txt", "0123456789abcdef".repeat(2600), Files.readString(app.resolve("Widgets/docs/deep/data.txt")));
        Check.equal("empty.txt", 0L, Files.size(app.resolve("Widgets/docs/deep/empty.txt")));
    }

    // ---- phases

    static void refusedBeforeFlush() throws Exception {
        Path pkg = describe("early", "early.msi");
        Check.failsWith("addMergeModule before flush", () -> Quenlo.addMergeModule(module("widgets"), "Complete", "APPDIR"),
                "still being built", "flush");
        Check.failsWith("addMergeModuleFull before flush",
                () -> Quenlo.addMergeModuleFull(pkg.toString(), module("widgets"), "Complete", "APPDIR"),
                "still being built");
        Quenlo.flush();
        Check.equal("File rows after the refusals", 3, rows(pkg, "File").size());
    }

    static void mergedAfterFlush() throws Exception {
        Path pkg = build("merged", "merged.msi");
        Quenlo.addMergeModule(module("widgets"), "Complete", "APPDIR");
        expectWidgets(pkg, "mmjre.cab", 2);
        // A second module gets a medium of its own; the first keeps its cabinet.
        Quenlo.addMergeModule(module("notes"), "Complete", "APPDIR");
        contains("Media after notes", rows(pkg, "Media"), "2\t7\t\t#mmjre.cab\t\t", "3\t7\t\t#mmjre2.cab\t\t");
        contains("notes", rows(pkg, "CreateFolder"), "NotesDir." + G + "\tNotesFolder." + G);
        // needy needs widgets 2.0, merged above.
        Quenlo.addMergeModule(module("needy"), "Complete", "APPDIR");
        contains("needy", rows(pkg, "Property"), "NEEDY_PRESENT\t1");
        expectWidgets(pkg, "mmjre.cab", 2);
    }

    static void refusals() throws Exception {
        Path pkg = build("refused", "refused.msi");
        Path text = Files.writeString(work.resolve("not-a-package.msi"), "just words\n");
        byte[] before = Files.readAllBytes(pkg);
        Check.failsWith("conflicting module", () -> Quenlo.addMergeModule(module("clash"), "Complete", "APPDIR"),
                "Unspecified error", "Clash." + G, "table 'Property'", "key 'ALLUSERS'");
        Check.failsWith("unmet dependency", () -> Quenlo.addMergeModule(module("needy"), "Complete", "APPDIR"),
                "Needy." + G, "requires module 'Widgets." + G + "'", "ModuleDependency");
        Check.failsWith("missing module", () -> Quenlo.addMergeModule(work.resolve("absent.msm").toString(), "Complete",
                "APPDIR"), "The system cannot find the file specified.", "absent.msm");
        Check.failsWith("unknown feature", () -> Quenlo.addMergeModule(module("widgets"), "Elsewhere", "APPDIR"),
                "feature 'Elsewhere'");
        Check.equal("package bytes after refusals", true, Arrays.equals(before, Files.readAllBytes(pkg)));
        Check.failsWith("not a package", () -> Quenlo.addMergeModuleFull(text.toString(), module("widgets"), "Complete",
                "APPDIR"), "not-a-package.msi", "is not a Windows Installer package");
        Check.equal("text file after the refusal", "just words\n", Files.readString(text));

        // Left for the "full" phase, merged by a VM without a context.
        build("full", "full.msi");
        Quenlo.terminate();
    }

    static void noContext() {
        Check.failsWith("addMergeModule without init", () -> Quenlo.addMergeModule(module("widgets"), "Complete", "APPDIR"),
                "Maker not initialized");
        try {
            Quenlo.addMergeModule(module("widgets"), "Complete", "APPDIR");
        } catch (BuilderException e) {
            Check.equal("exact message", "Maker not initialized", e.getMessage());
        }
    }

    static void mergedFull() throws Exception {
        Path pkg = work.resolve("full").resolve("full.msi");
        Path copy = Files.copy(pkg, work.resolve("full-copy.msi"));
        Quenlo.addMergeModuleFull(pkg.toString(), module("widgets"), "Complete", "APPDIR");
        expectWidgets(pkg, "mmjre.cab", 2);
        byte[] before = Files.readAllBytes(copy);
        Check.failsWith("unmet dependency", () -> Quenlo.addMergeModuleFull(copy.toString(), module("needy"), "Complete",
                "APPDIR"), "requires module 'Widgets." + G + "'");
        Check.equal("copy unchanged", true, Arrays.equals(before, Files.readAllBytes(copy)));
    }

    static void installable() throws Exception {
        Path pkg = describe("wine", "merged.msi");
        Quenlo.addProperty("ProductName", "Quenlo Merge Check");
        Quenlo.addProperty("ProductCode", "{2E4A6C8E-0B2D-4F6A-8C1E-3A5C7E9B1D3F}");
        Quenlo.addProperty("ProductVersion", "1.0.0");
        Quenlo.addProperty("ProductLanguage", "1033");
        Quenlo.addProperty("Manufacturer", "Quenlo tests");
        Quenlo.addProperty("UpgradeCode", "{4C6E8A0C-2D4F-4B8C-9E3A-5C7E9B1D3F5A}");
        Quenlo.setSummaryInfo("Installation Database", "Quenlo Merge Check", "Quenlo tests", null, null,
                "Intel;1033", "{5D7F9B1D-3E5A-4C9D-AF4B-6D8F0C2E4A6B}");
        Quenlo.flush();
        Quenlo.addMergeModule(module("widgets"), "Complete", "APPDIR");
        expectWidgets(pkg, "mmjre.cab", 2);
    }
}
