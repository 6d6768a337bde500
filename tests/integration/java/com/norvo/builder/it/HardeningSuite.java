package com.norvo.builder.it;

import static com.norvo.testing.Check.equal;
import static com.norvo.testing.Check.fails;
import static com.norvo.testing.Check.isTrue;
import static com.norvo.testing.Check.say;
import static com.norvo.testing.Check.works;
import static com.norvo.testing.Commands.output;
import static com.norvo.builder.it.Msi.rowSet;
import static com.norvo.builder.it.Msi.rows;

import com.norvo.builder.BuilderException;
import com.norvo.builder.controller.Quenlo;
import com.norvo.testing.Check;

import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.Path;
import java.nio.file.attribute.PosixFilePermissions;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.Random;
import java.util.TreeSet;
import java.util.concurrent.TimeUnit;
import java.util.stream.Collectors;
import java.util.stream.Stream;

/**
 * Bad input thrown at the builder as a user would: names and paths the system cannot hold,
 * files that are no regular files, failures in the middle of a build, other threads, a
 * process that ends without flush, a full disk. Each must end in a package in place or a
 * clear BuilderException, with nothing of the user's lost and no temporary files left.
 */
final class HardeningSuite {
    static final String BASE = FilesSuite.BASE;

    private HardeningSuite() {
    }

    static void run() {
        Check.run("long package names", HardeningSuite::longNames);
        Check.run("paths the system cannot hold", HardeningSuite::tooLongPaths);
        Check.run("sources that are no regular files", HardeningSuite::irregularSources);
        Check.run("a refused file keeps the earlier row of its key", HardeningSuite::refusedFileKeepsRow);
        Check.run("a source whose reads come up short", HardeningSuite::shortReads);
        Check.run("a failed build keeps the previous package", HardeningSuite::failedBuildKeepsPackage);
        Check.run("the user's own media.cab", HardeningSuite::usersMediaCab);
        Check.run("the build log says which character a code page lacks", HardeningSuite::codepageDetail);
        Check.run("a package path that is a link or a folder", HardeningSuite::linkAndFolderTargets);
        Check.run("natives called from several threads", HardeningSuite::threads);
        Check.run("a process that ends without flush", HardeningSuite::exitWithoutFlush);
        Check.run("a full disk", HardeningSuite::fullDisk);
    }

    static void describeTree() {
        FilesSuite.describeTree();
    }

    /** Every entry of a folder, names only, sorted. */
    static List<String> entries(Path folder) throws IOException {
        try (Stream<Path> list = Files.list(folder)) {
            return list.map(p -> p.getFileName().toString()).sorted().collect(Collectors.toList());
        }
    }

    static void longNames() throws Exception {
        Path folder = Path.of("long");
        for (int length : new int[] {252, 253, 254, 255}) {
            String name = "p".repeat(length - 4) + ".msi";
            Quenlo.init(BASE, folder.toString(), name);
            Quenlo.addProperty("Length", Integer.toString(length));
            works("flush of a " + length + "-byte name", Quenlo::flush);
            isTrue("package of a " + length + "-byte name is readable", Msi.readable(folder.resolve(name)));
        }
        equal("only the packages in the folder", 4, entries(folder).size());
        String tooLong = "p".repeat(252) + ".msi";
        fails("a 256-byte name", "Cannot create the package '" + folder + "/" + tooLong
                + "': the file name is longer than the system allows (255 bytes)",
                () -> Quenlo.init(BASE, folder.toString(), tooLong));
        equal("nothing added to the folder", 4, entries(folder).size());
    }

    static void tooLongPaths() throws Exception {
        // A folder the system can hold, and a package name that takes the path past it.
        StringBuilder deep = new StringBuilder("deep");
        while (deep.length() < 3900) {
            deep.append('/').append("d".repeat(200));
        }
        String name = "n".repeat(250) + ".msi";
        String path = deep + "/" + name;
        fails("a path of " + path.length() + " bytes", "Cannot create the package '" + path
                + "': the path is longer than the system allows (4095 bytes)",
                () -> Quenlo.init(BASE, deep.toString(), name));
        StringBuilder deeper = new StringBuilder(deep);
        while (deeper.length() < 4200) {
            deeper.append('/').append("d".repeat(200));
        }
        fails("a folder longer than the system allows", "Cannot create output folder",
                () -> Quenlo.init(BASE, deeper.toString(), "p.msi"));
        works("the VM and the builder go on", () -> {
            Quenlo.init(BASE, "after-long", "ok.msi");
            Quenlo.flush();
        });
        isTrue("a package after the refusals", Msi.readable(Path.of("after-long", "ok.msi")));
    }

    static void irregularSources() throws Exception {
        Path fifo = Path.of("a.fifo");
        output("mkfifo", fifo.toString());
        Quenlo.init(BASE, "irregular", "i.msi");
        describeTree();
        // A FIFO without a writer would block any reader forever.
        fails("a FIFO", "Cannot read a file '" + fifo + "': it is not a regular file",
                () -> Quenlo.addFile("fifo", "Top", "f.txt", 0, fifo.toString()));
        fails("a device", "Cannot read a file '/dev/null': it is not a regular file",
                () -> Quenlo.addFile("null", "Top", "n.txt", 0, "/dev/null"));
        Path link = Path.of("link-to-file.txt");
        Files.writeString(Path.of("linked.txt"), "linked");
        Files.createSymbolicLink(link, Path.of("linked.txt"));
        works("a link to a regular file", () -> Quenlo.addFile("linked", "Top", "l.txt", 0, link.toString()));
        Quenlo.flush();
        equal("only the linked file", rowSet("linked\tTop\tl.txt\t6\t\t\t\t1"),
                rows(Path.of("irregular", "i.msi"), "File"));
    }

    static void refusedFileKeepsRow() throws Exception {
        Path good = Files.writeString(Path.of("keep.txt"), "the good one");
        Path other = Files.writeString(Path.of("other.txt"), "other");
        Quenlo.init(BASE, "keep", "k.msi");
        describeTree();
        Quenlo.addFile("kept", "Top", "kept.txt", 0, good.toString());
        // Readable by its type and its opening, refused by the cabinet when read.
        expectRefused("a failing source under a used key",
                () -> Quenlo.addFile("kept", "Sub", "other.txt", 0, "/proc/self/mem"));
        expectRefused("a failing source under a key with quotes",
                () -> Quenlo.addFile("it's `odd`", "Top", "odd.txt", 0, "/proc/self/mem"));
        Quenlo.addFile("next", "Top", "next.txt", 0, other.toString());
        Quenlo.flush();
        Path pkg = Path.of("keep", "k.msi");
        equal("the earlier row stays exactly, and no number is lost",
                rowSet("kept\tTop\tkept.txt\t12\t\t\t\t1", "next\tTop\tnext.txt\t5\t\t\t\t2"), rows(pkg, "File"));
        equal("Media row", rowSet("1\t2\t\t#media.cab\t\t"), rows(pkg, "Media"));
        Path extracted = extractCabinet(pkg, "keep-cab");
        equal("the cabinet holds exactly the two files", List.of("kept", "next"), entries(extracted));
        equal("kept", "the good one", Files.readString(extracted.resolve("kept")));
        equal("next", "other", Files.readString(extracted.resolve("next")));
    }

    /** A sysfs file claims 4096 bytes and gives a few: it is dropped, and the build goes on. */
    static void shortReads() throws Exception {
        String shortFile = "/sys/devices/system/cpu/online";
        Path good = Files.writeString(Path.of("after-short.txt"), "after the short one");
        Quenlo.init(BASE, "short", "s.msi");
        describeTree();
        Quenlo.addFile("before", "Top", "before.txt", 0, good.toString());
        expectRefused("a short source", shortFile, () -> Quenlo.addFile("short", "Top", "short.txt", 0, shortFile));
        works("a file after it", () -> Quenlo.addFile("after", "Top", "after.txt", 0, good.toString()));
        works("flush", Quenlo::flush);
        Path pkg = Path.of("short", "s.msi");
        equal("the rows of the good files only",
                rowSet("before\tTop\tbefore.txt\t19\t\t\t\t1", "after\tTop\tafter.txt\t19\t\t\t\t2"),
                rows(pkg, "File"));
        Path extracted = extractCabinet(pkg, "short-cab");
        equal("the cabinet holds exactly the good files", List.of("after", "before"), entries(extracted));
        equal("after", "after the short one", Files.readString(extracted.resolve("after")));
    }

    static void expectRefused(String what, Check.Body call) {
        expectRefused(what, "/proc/self/mem", call);
    }

    static void expectRefused(String what, String source, Check.Body call) {
        try {
            call.run();
            Check.fail(what + ": accepted");
        } catch (BuilderException e) {
            say(what + ": " + e.getMessage());
            isTrue(what + ": the message names the file", e.getMessage().contains(source));
        } catch (Throwable t) {
            Check.fail(what + ": " + t);
        }
    }

    /** The package's cabinet extracted by cabextract into a fresh folder. */
    static Path extractCabinet(Path pkg, String name) throws Exception {
        Path cabinet = Path.of(name + ".cab");
        output("sh", "-c", "msiinfo extract '" + pkg + "' media.cab > '" + cabinet + "'");
        output("cabextract", "-t", cabinet.toString());
        Path folder = Files.createDirectories(Path.of(name));
        output("cabextract", "-q", "-d", folder.toString(), cabinet.toString());
        return folder;
    }

    static void failedBuildKeepsPackage() throws Exception {
        Path folder = Path.of("keep-package");
        Quenlo.init(BASE, folder.toString(), "p.msi");
        Quenlo.addProperty("Version", "1");
        Quenlo.flush();
        Path pkg = folder.resolve("p.msi");
        byte[] before = Files.readAllBytes(pkg);

        // A text the package's code page cannot hold fails the build half way.
        Quenlo.init(BASE, folder.toString(), "p.msi");
        Quenlo.addProperty("Version", "2");
        try {
            Quenlo.addProperty("Broken", "\u0416");
            Check.fail("a text outside the code page was accepted");
        } catch (BuilderException e) {
            say("refused text: " + e.getMessage());
        }
        Quenlo.terminate();
        isTrue("the previous package is untouched", Arrays.equals(before, Files.readAllBytes(pkg)));

        // So does a base folder without a template.
        fails("a base folder without a template", "MsiOpenDatabase() for merge database failed",
                () -> Quenlo.init("no-such-base", folder.toString(), "p.msi"));
        Quenlo.terminate();
        isTrue("the previous package is still untouched", Arrays.equals(before, Files.readAllBytes(pkg)));
        equal("nothing else in the folder", List.of("p.msi"), entries(folder));

        Quenlo.init(BASE, folder.toString(), "p.msi");
        Quenlo.addProperty("Version", "3");
        Quenlo.flush();
        equal("a good build replaces it", "3", propertyValue(pkg, "Version"));
    }

    static void codepageDetail() throws Exception {
        Quenlo.setImitMode(1);  // a context with a build log
        try {
            Quenlo.init(BASE, "codepage", "c.msi");
            fails("a text outside the code page", "Value", () -> Quenlo.addProperty("Broken", "ab\u0416c"));
            Quenlo.terminate();
        } finally {
            Quenlo.setImitMode(0);
        }
        List<String> log = Files.readAllLines(Path.of("quenlo.log"), StandardCharsets.UTF_8);
        isTrue("the log names the character and the code page: " + log, log.contains(
                "Column Value of table Property cannot hold the character U+0416: the package's code page 1252"
                        + " has no such character"));
    }

    static String propertyValue(Path pkg, String name) {
        for (String row : rows(pkg, "Property")) {
            if (row.startsWith(name + "\t")) {
                return row.substring(name.length() + 1);
            }
        }
        return null;
    }

    static void usersMediaCab() throws Exception {
        Path folder = Files.createDirectories(Path.of("users-cab"));
        Path users = Files.writeString(folder.resolve("media.cab"), "the user's own file");
        Path payload = Files.writeString(Path.of("payload.txt"), "payload");
        Quenlo.init(BASE, folder.toString(), "u.msi");
        describeTree();
        Quenlo.addFile("payload", "Top", "payload.txt", 0, payload.toString());
        Quenlo.flush();
        equal("the user's media.cab is untouched", "the user's own file", Files.readString(users));
        equal("the folder holds the user's file and the package", List.of("media.cab", "u.msi"), entries(folder));
        Path extracted = extractCabinet(folder.resolve("u.msi"), "users-cab-extracted");
        equal("the package's cabinet holds the payload", "payload",
                Files.readString(extracted.resolve("payload")));
    }

    static void linkAndFolderTargets() throws Exception {
        Path folder = Files.createDirectories(Path.of("link-target"));
        Path elsewhere = Files.writeString(Path.of("elsewhere.txt"), "not a package");
        Files.setPosixFilePermissions(elsewhere, PosixFilePermissions.fromString("r--r-----"));
        Path link = folder.resolve("l.msi");
        Files.createSymbolicLink(link, elsewhere.toAbsolutePath());
        Quenlo.init(BASE, folder.toString(), "l.msi");
        Quenlo.flush();
        isTrue("the link is replaced by the package",
                Files.isRegularFile(link, LinkOption.NOFOLLOW_LINKS) && Msi.readable(link));
        equal("the link's target keeps its contents", "not a package", Files.readString(elsewhere));
        equal("the link's target keeps its permissions", "r--r-----",
                PosixFilePermissions.toString(Files.getPosixFilePermissions(elsewhere)));

        // A folder in the package's place: the commit cannot put the package there.
        Path taken = Files.createDirectories(folder.resolve("taken.msi"));
        Files.writeString(taken.resolve("inside.txt"), "inside");
        Quenlo.init(BASE, folder.toString(), "taken.msi");
        try {
            Quenlo.flush();
            Check.fail("flush reported success with a folder at the package path");
        } catch (BuilderException e) {
            say("folder in the way: " + e.getMessage());
            isTrue("the message names the package: " + e.getMessage(), e.getMessage().contains("taken.msi"));
        }
        Quenlo.terminate();
        equal("the folder is untouched", "inside", Files.readString(taken.resolve("inside.txt")));
        equal("no staged files are left", List.of("l.msi", "taken.msi"), entries(folder));
    }

    static void threads() throws Exception {
        Path payload = Files.writeString(Path.of("threads.txt"), "from a thread");
        Quenlo.init(BASE, "threads", "t.msi");
        describeTree();
        int threadCount = 4;
        int perThread = 25;
        List<Thread> threads = new ArrayList<>();
        List<Throwable> errors = new ArrayList<>();
        for (int t = 0; t < threadCount; t++) {
            int id = t;
            threads.add(new Thread(() -> {
                try {
                    for (int i = 0; i < perThread; i++) {
                        Quenlo.addFile("f" + id + "_" + i, "Top", "t.txt", 0, payload.toString());
                        Quenlo.addProperty("P" + id + "_" + i, "v");
                    }
                } catch (Throwable e) {
                    synchronized (errors) {
                        errors.add(e);
                    }
                }
            }));
        }
        threads.forEach(Thread::start);
        for (Thread thread : threads) {
            thread.join();
        }
        equal("no thread failed", List.of(), errors);
        Quenlo.flush();
        Path pkg = Path.of("threads", "t.msi");
        TreeSet<String> files = rows(pkg, "File");
        equal("every file has its row", threadCount * perThread, files.size());
        TreeSet<Integer> sequences = new TreeSet<>();
        files.forEach(row -> sequences.add(Integer.parseInt(row.substring(row.lastIndexOf('\t') + 1))));
        equal("sequence numbers 1..n without gaps or doubles", threadCount * perThread,
                sequences.size() == threadCount * perThread ? sequences.last() : -1);
        Path extracted = extractCabinet(pkg, "threads-cab");
        equal("the cabinet holds every file", threadCount * perThread, entries(extracted).size());
    }

    /** Runs a child JVM on this suite's class path; returns its exit status. */
    static int child(String shellPrefix, String... arguments) throws Exception {
        String java = Path.of(System.getProperty("java.home"), "bin", "java").toString();
        List<String> command = new ArrayList<>(List.of(java, "-Dquenlo.library=" + System.getProperty("quenlo.library"),
                "-cp", System.getProperty("java.class.path"), ChildBuild.class.getName()));
        command.addAll(List.of(arguments));
        String line = command.stream().map(a -> "'" + a.replace("'", "'\\''") + "'").collect(Collectors.joining(" "));
        Process process = new ProcessBuilder("bash", "-c", shellPrefix + "exec " + line).inheritIO().start();
        if (!process.waitFor(180, TimeUnit.SECONDS)) {
            process.destroyForcibly();
            throw new IOException("the child build did not end");
        }
        return process.exitValue();
    }

    static void exitWithoutFlush() throws Exception {
        Path temp = Files.createDirectories(Path.of("exit-tmp").toAbsolutePath());
        Path folder = Path.of("exit-out").toAbsolutePath();
        Path payload = Files.write(Path.of("exit.bin"), FilesSuite.content(100000, 3)).toAbsolutePath();
        int status = child("export TMPDIR='" + temp + "'; mkdir -p exit-cwd && cd exit-cwd && ", "abandon", Path.of(BASE).toAbsolutePath().toString(),
                folder.toString(), payload.toString());
        equal("the child's exit status", 0, status);
        equal("no staged package or cabinet is left", List.of(), entries(folder));
        equal("no temporary files of the cabinet are left", List.of(), entries(temp));
        Path log = Path.of("exit-cwd", ".", "quenlo.log");
        List<String> lines = Files.readAllLines(log, StandardCharsets.ISO_8859_1);
        equal("the log ends with its last line", "Log stopped", lines.get(lines.size() - 1));
    }

    /**
     * A file-size limit on a child JVM makes every write past it fail as on a full disk: once
     * while the cabinet is written, once while the package is committed.
     */
    static void fullDisk() throws Exception {
        Path base = Path.of(BASE).toAbsolutePath();
        Path big = Files.write(Path.of("full-big.bin"), random(3 * 1024 * 1024, 7)).toAbsolutePath();
        Path fits = Files.write(Path.of("full-fits.bin"), random(1020 * 1024, 8)).toAbsolutePath();
        // 1024 blocks of 1024 bytes; SIGXFSZ ignored, so the writes fail with EFBIG instead.
        String limit = "trap '' XFSZ; ulimit -f 1024; export TMPDIR='" + Files.createDirectories(
                Path.of("full-tmp").toAbsolutePath()) + "'; ";
        for (String[] run : new String[][] {{"cabinet", big.toString()}, {"commit", fits.toString()}}) {
            Path folder = Path.of("full-" + run[0]).toAbsolutePath();
            Files.createDirectories(folder);
            Files.writeString(folder.resolve("full.msi"), "the previous package");
            int status = child(limit, "full", base.toString(), folder.toString(), run[1]);
            equal(run[0] + ": the child saw the failure (exit status 3)", 3, status);
            equal(run[0] + ": the previous package is untouched", "the previous package",
                    Files.readString(folder.resolve("full.msi")));
            equal(run[0] + ": nothing else in the folder", List.of("full.msi"), entries(folder));
        }
        equal("no temporary files of the cabinet are left", List.of(), entries(Path.of("full-tmp")));
    }

    static byte[] random(int size, long seed) {
        byte[] data = new byte[size];
        new Random(seed).nextBytes(data);
        return data;
    }
}
