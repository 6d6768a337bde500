package com.norvo.ca.suite;

import com.norvo.builder.BuilderException;
import com.norvo.builder.controller.Quenlo;
import com.norvo.testing.Check;
import com.norvo.testing.Commands;
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.Map;
import java.util.concurrent.TimeUnit;
import java.util.stream.Stream;

/**
 * Java custom actions end to end: packages built through the Java API with addJavaAction, read
 * back with msitools, then installed by installer-host, which runs the custom-action library,
 * which runs the Java dispatcher in a VM, which runs the actions.
 *
 * <p>Arguments: INSTALLER_HOST BASEDIR WORKDIR HELLO_JAR ACTIONS_JAR FAKE_DISPATCHER_JAR FAILING_LIBRARY
 */
public final class JavaActionSuite {
    private static String host;
    private static String base;
    private static Path work;
    private static String helloJar;
    private static String actionsJar;
    private static String fakeDispatcherJar;
    private static String failingLibrary;
    private static int runs;

    private static final String HELLO = "com.norvo.examples.ca.HelloAction";
    private static final String REPORT = "com.norvo.ca.it.ReportAction";
    private static final String THROWING = "com.norvo.ca.it.ThrowingAction";

    private JavaActionSuite() {
    }

    public static void main(String[] args) throws Exception {
        host = args[0];
        base = args[1];
        work = Path.of(args[2]);
        helloJar = args[3];
        actionsJar = args[4];
        fakeDispatcherJar = args[5];
        failingLibrary = args[6];
        Files.createDirectories(work);
        Check.expectFailuresOf(BuilderException.class);

        Check.run("support rows once per build, one row pair per action", JavaActionSuite::rowsPerBuild);
        Check.run("a Templates folder without the library fails every call", JavaActionSuite::missingLibrary);
        Check.run("a missing action jar writes nothing for its action", JavaActionSuite::missingJar);
        Check.run("installing runs the actions with the session", JavaActionSuite::installRunsActions);
        Check.run("a second RunLaunchers in the process uses the running VM", JavaActionSuite::secondDispatcherRun);
        Check.run("Java failures do not fail the installation", JavaActionSuite::containedFailures);
        Check.run("installer-host failures", JavaActionSuite::hostFailures);
        System.exit(Check.finish());
    }

    // ---- building -------------------------------------------------------------------------

    private static Path out() {
        return work.resolve("packages");
    }

    /** A package with APPDIR, a Docs folder below it, one payload file and the given actions. */
    private static Path build(String basedir, String name, String[]... actions) throws IOException {
        Path payload = work.resolve("readme.txt");
        Files.writeString(payload, "payload\n");
        Quenlo.init(basedir, out().toString(), name);
        Quenlo.addProperty("ProductName", "Sample Product");
        Quenlo.addDirectory("TARGETDIR", "", "SourceDir");
        Quenlo.addDirectory("ProgramFilesFolder", "TARGETDIR", ".");
        Quenlo.addDirectory("APPDIR", "ProgramFilesFolder", "MYAPP|My App");
        Quenlo.addDirectory("Docs", "APPDIR", "DOCS|Documents");
        Quenlo.addComponent("Main", "{3B1C7F40-6D0A-4C55-9D7E-1E6A2B9C0D11}", "APPDIR", 0, "ReadMe");
        Quenlo.addFile("ReadMe", "Main", "README.TXT|readme.txt", 0, payload.toString());
        Quenlo.addCreateFolder("Docs", "Main");
        Quenlo.addFeature("Complete", null, "Complete", null, 1, 1, "APPDIR", 0);
        Quenlo.addFeatureComponent("Complete", "Main");
        for (String[] action : actions) {
            Quenlo.addJavaAction(action[0], 0, action[1], action[2]);
        }
        Quenlo.flush();
        return out().resolve(name);
    }

    private static void rowsPerBuild() throws Exception {
        Path first = build(base, "rows.msi", new String[] {"Hello", helloJar, HELLO},
                new String[] {"Report", actionsJar, REPORT});
        Check.equal("CustomAction", Commands.rowSet("JavaAction\t1\ttavrin\tRunLaunchers"),
                Commands.msiRows(first, "CustomAction"));
        Check.isTrue("InstallExecuteSequence holds JavaAction at 6605 under NOT Installed",
                Commands.msiRows(first, "InstallExecuteSequence").contains("JavaAction\tNOT Installed\t6605"));
        Check.equal("JavaAction", Commands.rowSet("Hello\t0\tHello\t" + HELLO, "Report\t0\tReport\t" + REPORT),
                Commands.msiRows(first, "JavaAction"));
        Check.equal("Binary names", List.of("Hello", "Report", "jorvet", "tavrin"), binaryNames(first));
        Check.isTrue("the jar under its action's name", Arrays.equals(Files.readAllBytes(Path.of(helloJar)),
                binaryData(first, "Hello")));
        Check.isTrue("the dispatcher jar under jorvet", Arrays.equals(
                Files.readAllBytes(Path.of(base, "Templates", "tavrin.jar")), binaryData(first, "jorvet")));
        Check.isTrue("the library under tavrin", Arrays.equals(
                Files.readAllBytes(Path.of(base, "Templates", "tavrin.dll")), binaryData(first, "tavrin")));

        // The next build on the context gets its own support rows.
        Path second = build(base, "rows2.msi", new String[] {"Hello", helloJar, HELLO});
        Check.equal("second build's Binary names", List.of("Hello", "jorvet", "tavrin"), binaryNames(second));
        Check.equal("second build's CustomAction", Commands.rowSet("JavaAction\t1\ttavrin\tRunLaunchers"),
                Commands.msiRows(second, "CustomAction"));
    }

    /** A base directory of links to the real one, without the named Templates files. */
    private static String baseWithout(String name, String... missing) throws IOException {
        Path dir = work.resolve(name);
        Path templates = dir.resolve("Templates");
        Files.createDirectories(templates);
        try (Stream<Path> files = Files.list(Path.of(base, "Templates"))) {
            for (Path file : (Iterable<Path>) files::iterator) {
                Path link = templates.resolve(file.getFileName());
                if (!Arrays.asList(missing).contains(file.getFileName().toString()) && !Files.exists(link)) {
                    Files.createSymbolicLink(link, file);
                }
            }
        }
        return dir.toString();
    }

    private static void missingLibrary() throws Exception {
        String noLibrary = baseWithout("base-no-dll", "tavrin.dll");
        Quenlo.init(noLibrary, out().toString(), "nodll.msi");
        Check.fails("first call", "Cannot read tavrin.dll file",
                () -> Quenlo.addJavaAction("Hello", 0, helloJar, HELLO));
        // Still without support: every later call fails the same way and writes nothing of its own.
        Check.fails("second call", "Cannot read tavrin.dll file",
                () -> Quenlo.addJavaAction("Report", 0, actionsJar, REPORT));
        Quenlo.flush();
        Path pkg = out().resolve("nodll.msi");
        Check.equal("only the dispatcher jar was written", List.of("jorvet"), binaryNames(pkg));
        Check.equal("no JavaAction rows", Commands.rowSet(), Commands.msiRows(pkg, "JavaAction"));

        String noJar = baseWithout("base-no-jar", "tavrin.jar");
        Quenlo.init(noJar, out().toString(), "nojar.msi");
        Check.fails("without tavrin.jar", "Cannot read tavrin.jar file",
                () -> Quenlo.addJavaAction("Hello", 0, helloJar, HELLO));
        Quenlo.terminate();
    }

    private static void missingJar() throws Exception {
        Path absent = work.resolve("absent.jar");
        Quenlo.setImitMode(1);  // keeps the build log quenlo.log in the current directory
        Quenlo.init(base, out().toString(), "missingjar.msi");
        Check.fails("missing jar", "Cannot read jar file: " + absent,
                () -> Quenlo.addJavaAction("Gone", 0, absent.toString(), REPORT));
        Check.works("a later action", () -> Quenlo.addJavaAction("Hello", 0, helloJar, HELLO));
        Quenlo.flush();
        Quenlo.setImitMode(0);
        Path pkg = out().resolve("missingjar.msi");
        Check.equal("JavaAction", Commands.rowSet("Hello\t0\tHello\t" + HELLO), Commands.msiRows(pkg, "JavaAction"));
        Check.equal("Binary", List.of("Hello", "jorvet", "tavrin"), binaryNames(pkg));
        List<String> log = Files.readAllLines(Path.of("quenlo.log"));
        List<String> javaLines = log.subList(Math.max(0, log.indexOf("Add Java action support")), log.size());
        Check.equal("build log from the first addJavaAction on", List.of("Add Java action support",
                "write binary " + base + "/Templates/tavrin.jar", "Jar file is not exist:" + absent, "Log stopped"),
                javaLines);
    }

    // ---- installing -----------------------------------------------------------------------

    record Run(int exit, String out, String err, Path target, Path tmp) {
        Path appDir() {
            return target.resolve("ProgramFiles").resolve("My App");
        }

        List<String> log() throws IOException {
            Path file = appDir().resolve("jcainstall.log");
            return Files.exists(file) ? Arrays.asList(Files.readString(file).split("\r\n")) : List.of();
        }
    }

    private static Run install(Path pkg, Map<String, String> env, String... properties) throws Exception {
        int number = ++runs;
        Path target = work.resolve("target-" + number);
        Path tmp = work.resolve("tmp-" + number);
        Files.createDirectories(tmp);
        List<String> command = new ArrayList<>(List.of(host, pkg.toString(), target.toString()));
        command.addAll(Arrays.asList(properties));
        ProcessBuilder builder = new ProcessBuilder(command);
        builder.environment().put("TMPDIR", tmp.toString());
        builder.environment().putAll(env);
        Path out = work.resolve("host-" + number + ".out");
        Path err = work.resolve("host-" + number + ".err");
        Process process = builder.redirectOutput(out.toFile()).redirectError(err.toFile()).start();
        if (!process.waitFor(120, TimeUnit.SECONDS)) {
            process.destroyForcibly();
            Check.fail("installer-host timed out on " + pkg);
        }
        return new Run(process.exitValue(), Files.readString(out), Files.readString(err), target, tmp);
    }

    private static List<String> dispatcherLog(Run run, List<String> hostLines) {
        String tmp = run.tmp() + "/";
        List<String> lines = new ArrayList<>(List.of("Log started", "extract jorvet jar to " + tmp + "jorvet.jar",
                "extract tavrin DLL to " + tmp + "tavrin.dll"));
        lines.addAll(hostLines);
        lines.addAll(List.of("delete database", "Java action dispatcher finished", "Log stopped"));
        return lines;
    }

    private static List<String> vmLines(Run run, String jvm) {
        return List.of("jvmpath=" + jvm, "classpath option:-Djava.class.path=" + run.tmp() + "/jorvet.jar",
                "library path option:-Djava.library.path=" + run.tmp() + "/");
    }

    private static final List<String> CLASS_LINES = List.of("  try to find class com/norvo/ca/Tavrin",
            "  try to find class constructor", "  try to create instance", "  JVMThread:try run()");

    private static String jvmPathOf(Run run) throws IOException {
        return run.log().stream().filter(l -> l.startsWith("jvmpath=")).findFirst().orElse("jvmpath=?")
                .substring("jvmpath=".length());
    }

    private static List<String> plus(List<String> a, List<String> b, String... more) {
        List<String> all = new ArrayList<>(a);
        all.addAll(b);
        all.addAll(Arrays.asList(more));
        return all;
    }

    private static void noLeftovers(Run run) throws IOException {
        try (Stream<Path> left = Files.list(run.tmp())) {
            Check.equal("temporary folder afterwards", List.of(), left.map(p -> p.getFileName().toString()).toList());
        }
    }

    private static void installRunsActions() throws Exception {
        Path pkg = build(base, "actions.msi", new String[] {"Hello", helloJar, HELLO},
                new String[] {"Report", actionsJar, REPORT});
        byte[] before = Files.readAllBytes(pkg);
        Run run = install(pkg, Map.of(), "ProductName=Command Line Product");
        Check.equal("exit status (stderr: " + run.err() + ")", 0, run.exit());
        Path appDir = run.appDir();
        Check.equal("payload file", "payload\n", read(appDir.resolve("readme.txt")));
        Check.isTrue("CreateFolder folder", Files.isDirectory(appDir.resolve("Documents")));
        // Actions read the package's Property table, not the session's properties.
        Check.equal("the sample action's file", "Hello from a Java custom action installing Sample Product\n",
                read(appDir.resolve("hello-from-java.txt")));
        // The second action reads the property the first one set, and the resolved folders.
        Check.equal("report", "HELLO_FILE=" + appDir.resolve("hello-from-java.txt") + "|APPDIR=" + appDir + "/"
                + "|Docs=" + appDir.resolve("Documents") + "/|NoSuchDir=|NoSuchProperty=|quote=\n",
                read(appDir.resolve("report.txt")));
        String jvm = jvmPathOf(run);
        Check.isTrue("a VM library was found: " + jvm, jvm.endsWith("/libjvm.so"));
        Check.equal("jcainstall.log", dispatcherLog(run, plus(vmLines(run, jvm), CLASS_LINES,
                "  JVMThread:runClass() exit")), run.log());
        Check.isTrue("log lines echoed on standard error", run.err().contains("extract jorvet jar to "));
        Check.isTrue("host output names the action", run.out().contains("running custom action JavaAction"));
        noLeftovers(run);
        Check.isTrue("the package file is unchanged", Arrays.equals(before, Files.readAllBytes(pkg)));
    }

    private static void secondDispatcherRun() throws Exception {
        Path pkg = build(base, "twice.msi", new String[] {"Report", actionsJar, REPORT});
        msibuild(pkg, "INSERT INTO `CustomAction` (`Action`, `Type`, `Source`, `Target`) "
                        + "VALUES ('JavaAgain', 1, 'tavrin', 'RunLaunchers')",
                "INSERT INTO `InstallExecuteSequence` (`Action`, `Condition`, `Sequence`) "
                        + "VALUES ('JavaAgain', '', 6606)",
                "INSERT INTO `CustomAction` (`Action`, `Type`, `Source`, `Target`) "
                        + "VALUES ('NotNow', 1, 'tavrin', 'RunLaunchers')",
                "INSERT INTO `InstallExecuteSequence` (`Action`, `Condition`, `Sequence`) "
                        + "VALUES ('NotNow', 'REMOVE=\"ALL\"', 6607)");
        Run run = install(pkg, Map.of());
        Check.equal("exit status (stderr: " + run.err() + ")", 0, run.exit());
        Check.equal("the action ran in both dispatcher runs", 2L,
                read(run.appDir().resolve("report.txt")).lines().count());
        // The log is the second run's.
        Check.equal("jcainstall.log", dispatcherLog(run, plus(vmLines(run, jvmPathOf(run)),
                plus(List.of("  A Java VM already runs in this process: using it"), CLASS_LINES),
                "  JVMThread:runClass() exit")), run.log());
        Check.isTrue("the conditioned action is skipped",
                run.out().contains("skipped custom action NotNow: condition \"REMOVE=\"ALL\"\""));
        noLeftovers(run);
    }

    private static void containedFailures() throws Exception {
        String failed = "  JVMThread:runClass() failed(exception occured)";

        // No Java runtime: the registry points nowhere.
        Path pkg = build(base, "contained.msi", new String[] {"Hello", helloJar, HELLO});
        Path registry = work.resolve("nowhere.reg");
        Files.writeString(registry, "REGEDIT4\r\n\r\n"
                + "[HKEY_LOCAL_MACHINE\\Software\\JavaSoft\\Java Runtime Environment]\r\n"
                + "\"CurrentVersion\"=\"1.8\"\r\n\r\n"
                + "[HKEY_LOCAL_MACHINE\\Software\\JavaSoft\\Java Runtime Environment\\1.8]\r\n"
                + "\"RuntimeLib\"=\"/nowhere/libjvm.so\"\r\n");
        Run noJava = install(pkg, Map.of("NORVO_REGISTRY", registry.toString()));
        Check.equal("no Java: exit status", 0, noJava.exit());
        Check.equal("no Java: log", dispatcherLog(noJava, List.of("jvmpath=/nowhere/libjvm.so",
                "Could not load the JVM dll")), noJava.log());
        Check.isTrue("no Java: no action ran", !Files.exists(noJava.appDir().resolve("hello-from-java.txt")));
        noLeftovers(noJava);

        // No dispatcher jar in the package.
        Path noDispatcher = copy(pkg, "nodispatcher.msi");
        msibuild(noDispatcher, "DELETE FROM `Binary` WHERE `Name` = 'jorvet'");
        Run run = install(noDispatcher, Map.of());
        Check.equal("no jorvet: exit status", 0, run.exit());
        Check.equal("no jorvet: log", dispatcherLog(run, plus(vmLines(run, jvmPathOf(run)),
                List.of("  try to find class com/norvo/ca/Tavrin", failed))), run.log());
        noLeftovers(run);

        // A dispatcher class without the (long, long) constructor.
        Path fakeBase = Path.of(baseWithout("base-fake-dispatcher", "tavrin.jar"));
        Files.copy(Path.of(fakeDispatcherJar), fakeBase.resolve("Templates").resolve("tavrin.jar"));
        Path fake = build(fakeBase.toString(), "fakedispatcher.msi", new String[] {"Hello", helloJar, HELLO});
        run = install(fake, Map.of());
        Check.equal("no constructor: exit status", 0, run.exit());
        Check.equal("no constructor: log", dispatcherLog(run, plus(vmLines(run, jvmPathOf(run)),
                CLASS_LINES.subList(0, 3), failed)), run.log());
        Check.isTrue("no constructor: described on standard error", run.err().contains("NoSuchMethodError"));

        // An action that throws, and one whose jar is not in the package: the others still run.
        Path mixed = build(base, "mixed.msi", new String[] {"Throwing", actionsJar, THROWING},
                new String[] {"Lost", actionsJar, REPORT}, new String[] {"Hello", helloJar, HELLO},
                new String[] {"Report", actionsJar, REPORT});
        msibuild(mixed, "DELETE FROM `Binary` WHERE `Name` = 'Lost'");
        run = install(mixed, Map.of());
        Check.equal("mixed: exit status", 0, run.exit());
        Check.isTrue("mixed: the throwing action is reported",
                run.err().contains("Java action " + THROWING + " (jar Throwing) failed: "
                        + "java.lang.Exception: deliberate failure of a Java action"));
        Check.isTrue("mixed: the jarless action is reported",
                run.err().contains("Java action " + REPORT + " (jar Lost) failed: "));
        Check.isTrue("mixed: the sample action ran", Files.exists(run.appDir().resolve("hello-from-java.txt")));
        Check.equal("mixed: the report ran once, after the sample", 1L,
                read(run.appDir().resolve("report.txt")).lines().filter(l -> l.startsWith("HELLO_FILE=/")).count());
        Check.equal("mixed: dispatcher result", "  JVMThread:runClass() exit",
                run.log().get(run.log().size() - 4));
        noLeftovers(run);
    }

    private static void hostFailures() throws Exception {
        Path notPackage = work.resolve("not-a-package.msi");
        Files.writeString(notPackage, "plain text\n");
        Run run = install(notPackage, Map.of());
        Check.isTrue("unreadable package: non-zero exit", run.exit() != 0);
        Check.isTrue("unreadable package: cause and result (" + run.err() + ")",
                run.err().contains("cannot open the package " + notPackage)
                        && run.err().contains("Installation failed: 1603 (fatal error)"));

        Path pkg = build(base, "blocked.msi");
        int next = runs + 1;
        Files.createDirectories(work.resolve("target-" + next));
        Files.writeString(work.resolve("target-" + next).resolve("ProgramFiles"), "a file in the way\n");
        run = install(pkg, Map.of());
        Check.isTrue("file in the way: non-zero exit", run.exit() != 0);
        Check.isTrue("file in the way: cause (" + run.err() + ")",
                run.err().contains("cannot create the folder") && run.err().contains("1603 (fatal error)"));

        // A library action that returns non-zero fails the installation.
        Path failing = build(base, "failing.msi");
        Path idt = work.resolve("failing-idt");
        Files.createDirectories(idt.resolve("Binary"));
        Files.copy(Path.of(failingLibrary), idt.resolve("Binary").resolve("lib.ibd"));
        Files.writeString(idt.resolve("Binary.idt"), "Name\tData\r\ns72\tv0\r\nBinary\tName\r\nlib\tlib.ibd\r\n");
        msibuild(failing, "INSERT INTO `CustomAction` (`Action`, `Type`, `Source`, `Target`) "
                + "VALUES ('Fails', 1, 'lib', 'dynlib_sample_twice')",
                "INSERT INTO `InstallExecuteSequence` (`Action`, `Condition`, `Sequence`) "
                        + "VALUES ('Fails', '', 6700)");
        Commands.output("sh", "-c", "cd '" + idt + "' && msibuild '" + failing + "' -i Binary.idt");
        run = install(failing, Map.of());
        Check.isTrue("failing action: non-zero exit", run.exit() != 0);
        Check.isTrue("failing action: cause (" + run.err() + ")",
                run.err().contains("the custom action Fails returned ") && run.err().contains("1603 (fatal error)"));
    }

    // ---- helpers --------------------------------------------------------------------------

    private static String read(Path file) throws IOException {
        return Files.exists(file) ? Files.readString(file, StandardCharsets.UTF_8) : "(missing " + file + ")";
    }

    private static Path copy(Path pkg, String name) throws IOException {
        Path target = out().resolve(name);
        Files.copy(pkg, target, java.nio.file.StandardCopyOption.REPLACE_EXISTING);
        return target;
    }

    private static void msibuild(Path pkg, String... queries) throws Exception {
        for (String query : queries) {
            Commands.output("msibuild", pkg.toString(), "-q", query);
        }
    }


    private static List<String> binaryNames(Path pkg) throws Exception {
        return Commands.msiRows(pkg, "Binary").stream().map(row -> row.split("\t")[0]).sorted().toList();
    }

    /** The data of a Binary row as msiinfo extracts its stream. */
    private static byte[] binaryData(Path pkg, String name) throws Exception {
        Process process = new ProcessBuilder("msiinfo", "extract", pkg.toString(), "Binary." + name).start();
        byte[] data = process.getInputStream().readAllBytes();
        Check.equal("msiinfo extract Binary." + name, 0, process.waitFor());
        return data;
    }
}
