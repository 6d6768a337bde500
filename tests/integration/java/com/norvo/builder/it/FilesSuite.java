package com.norvo.builder.it;

import static com.norvo.testing.Check.equal;
import static com.norvo.testing.Check.fails;
import static com.norvo.testing.Check.isTrue;
import static com.norvo.testing.Check.say;
import static com.norvo.testing.Check.works;
import static com.norvo.testing.Commands.output;
import static com.norvo.builder.it.Msi.rowSet;
import static com.norvo.builder.it.Msi.rows;

import com.norvo.builder.controller.Quenlo;
import com.norvo.testing.Check;

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.Arrays;
import java.util.List;
import java.util.Random;
import java.util.TreeSet;

/**
 * Payload files: File rows with their sequence numbers, the cabinet embedded as "media.cab"
 * and its Media row, read back by msiinfo, msiextract, cabextract and gcab.
 */
final class FilesSuite {
    static final String BASE = "base";

    private FilesSuite() {
    }

    static void run() {
        Check.run("files of edge sizes in nested folders", FilesSuite::edgeSizes);
        Check.run("failures leave the build usable", FilesSuite::failures);
        Check.run("an empty cabinet and a restarted numbering", FilesSuite::emptyAndRestart);
    }

    static byte[] content(int size, long seed) {
        byte[] data = new byte[size];
        Random random = new Random(seed);
        // Half text-like, half random, so that blocks compress unevenly.
        for (int i = 0; i < size; i++) {
            data[i] = (i / 4096) % 2 == 0 ? (byte) ('a' + (i * 7 + i / 13) % 26) : (byte) random.nextInt(256);
        }
        return data;
    }

    static void describeTree() {
        Quenlo.addDirectory("TARGETDIR", "", "SourceDir");
        Quenlo.addDirectory("ProgramFilesFolder", "TARGETDIR", ".");
        Quenlo.addDirectory("APPDIR", "ProgramFilesFolder", "App");
        Quenlo.addDirectory("SUBDIR", "APPDIR", "sub");
        Quenlo.addDirectory("DEEPDIR", "SUBDIR", "deep");
        Quenlo.addComponent("Top", "{8B7A7E0C-2C59-4F0E-9A53-1B0E2D7C0001}", "APPDIR", 0, null);
        Quenlo.addComponent("Sub", "{8B7A7E0C-2C59-4F0E-9A53-1B0E2D7C0002}", "SUBDIR", 0, null);
        Quenlo.addComponent("Deep", "{8B7A7E0C-2C59-4F0E-9A53-1B0E2D7C0003}", "DEEPDIR", 0, null);
        Quenlo.addFeature("Main", null, "Main", null, 1, 1, "APPDIR", 0);
        for (String component : List.of("Top", "Sub", "Deep")) {
            Quenlo.addFeatureComponent("Main", component);
        }
    }

    static void edgeSizes() throws Exception {
        int[] sizes = {0, 1, 32767, 32768, 32769, 100000, 5 * 1024 * 1024};
        String[] components = {"Top", "Top", "Sub", "Sub", "Deep", "Deep", "Deep"};
        Path sources = Files.createDirectories(Path.of("src"));
        Quenlo.init(BASE, "edge", "files.msi");
        describeTree();
        TreeSet<String> expectedRows = new TreeSet<>();
        for (int i = 0; i < sizes.length; i++) {
            Path source = sources.resolve("f" + i + ".bin");
            Files.write(source, content(sizes[i], i));
            String key = "file" + i;
            Quenlo.addFile(key, components[i], "f" + i + ".bin", 0, source.toString());
            expectedRows.add(key + "\t" + components[i] + "\tf" + i + ".bin\t" + sizes[i] + "\t\t\t\t" + (i + 1));
        }
        isTrue("media.cab is not written before flush", !Files.exists(Path.of("edge", "media.cab")));
        Quenlo.flush();
        Path pkg = Path.of("edge", "files.msi");
        equal("File rows", expectedRows, rows(pkg, "File"));
        equal("Media row", rowSet("1\t7\t\t#media.cab\t\t"), rows(pkg, "Media"));
        isTrue("no media.cab left in the target folder", !Files.exists(Path.of("edge", "media.cab")));

        // The embedded cabinet, read by two independent cabinet readers.
        Path cabinet = Path.of("edge-media.cab");
        output("sh", "-c", "msiinfo extract " + pkg + " media.cab > " + cabinet);
        output("cabextract", "-t", cabinet.toString());
        Path byCabextract = Files.createDirectories(Path.of("by-cabextract"));
        output("cabextract", "-q", "-d", byCabextract.toString(), cabinet.toString());
        Path byGcab = Files.createDirectories(Path.of("by-gcab"));
        output("gcab", "-x", "-C", byGcab.toString(), cabinet.toString());
        // And the whole package by msiextract, into the directory tree.
        Path extracted = Files.createDirectories(Path.of("extracted"));
        output("msiextract", "-C", extracted.toString(), pkg.toString());
        String[] folders = {"App", "App", "App/sub", "App/sub", "App/sub/deep", "App/sub/deep", "App/sub/deep"};
        for (int i = 0; i < sizes.length; i++) {
            byte[] expected = content(sizes[i], i);
            isTrue("cabextract: file" + i, Arrays.equals(expected, Files.readAllBytes(byCabextract.resolve("file" + i))));
            isTrue("gcab: file" + i, Arrays.equals(expected, Files.readAllBytes(byGcab.resolve("file" + i))));
            Path installed = findExtracted(extracted, folders[i], "f" + i + ".bin");
            isTrue("msiextract: " + folders[i] + "/f" + i + ".bin at " + installed,
                    installed != null && Arrays.equals(expected, Files.readAllBytes(installed)));
        }
    }

    /** msiextract names the program files folder its own way; find the file under any root. */
    static Path findExtracted(Path root, String folder, String name) throws IOException {
        try (var paths = Files.walk(root)) {
            return paths.filter(p -> p.toString().replace('\\', '/').endsWith("/" + folder + "/" + name))
                    .findFirst().orElse(null);
        }
    }

    static void failures() throws Exception {
        Path sources = Files.createDirectories(Path.of("fsrc"));
        Path good = sources.resolve("good.txt");
        Files.writeString(good, "good");
        Quenlo.init(BASE, "fail", "f.msi");
        describeTree();
        Quenlo.addFile("one", "Top", "one.txt", 0, good.toString());
        String missing = sources.resolve("missing.txt").toString();
        fails("missing source", "Cannot find a file '" + missing + "'",
                () -> Quenlo.addFile("gone", "Top", "gone.txt", 0, missing));
        fails("a folder as source", "Cannot read a file '" + sources + "': it is a directory",
                () -> Quenlo.addFile("dir", "Top", "dir.txt", 0, sources.toString()));
        // Opens, then cannot be read: the cabinet refuses it, and its row is taken out again.
        try {
            Quenlo.addFile("unreadable", "Top", "mem.bin", 0, "/proc/self/mem");
            Check.fail("an unreadable source was accepted");
        } catch (com.norvo.builder.BuilderException e) {
            say("unreadable source: " + e.getMessage());
            isTrue("the message names the file: " + e.getMessage(), e.getMessage().contains("/proc/self/mem"));
        }
        fails("an empty key", "addFile: file is missing",
                () -> Quenlo.addFile("", "Top", "x.txt", 0, good.toString()));
        fails("absent source path", "addFile: sourcePath is missing",
                () -> Quenlo.addFile("two", "Top", "two.txt", 0, null));
        works("a good file after the failures", () -> Quenlo.addFile("two", "Top", "two.txt", 0, good.toString()));
        Quenlo.flush();
        Path pkg = Path.of("fail", "f.msi");
        equal("only the good files, numbered without gaps",
                rowSet("one\tTop\tone.txt\t4\t\t\t\t1", "two\tTop\ttwo.txt\t4\t\t\t\t2"), rows(pkg, "File"));
        equal("Media row covers them", rowSet("1\t2\t\t#media.cab\t\t"), rows(pkg, "Media"));
        // Exactly the accepted files, with their bytes: the refused ones left no trace.
        Path extracted = HardeningSuite.extractCabinet(pkg, "fail-media");
        equal("the files in the cabinet", List.of("one", "two"), HardeningSuite.entries(extracted));
        equal("one", "good", Files.readString(extracted.resolve("one")));
        equal("two", "good", Files.readString(extracted.resolve("two")));
    }

    static void emptyAndRestart() throws Exception {
        Path source = Files.writeString(Path.of("r.txt"), "restart");
        Quenlo.init(BASE, "empty", "e.msi");
        Quenlo.flush();
        Path pkg = Path.of("empty", "e.msi");
        equal("Media row of an empty cabinet", rowSet("1\t0\t\t#media.cab\t\t"), rows(pkg, "Media"));
        Path cabinet = Path.of("empty-media.cab");
        output("sh", "-c", "msiinfo extract " + pkg + " media.cab > " + cabinet);
        equal("an empty cabinet is its 36-byte header", 36L, Files.size(cabinet));
        works("flush again", Quenlo::flush);

        for (String name : List.of("a.msi", "b.msi")) {
            Quenlo.init(BASE, "restart", name);
            Quenlo.addFile("k1", "Top", "r.txt", 0, source.toString());
            Quenlo.addFile("k2", "Top", "r.txt", 0, source.toString());
            Quenlo.flush();
            equal("numbering restarts in " + name,
                    rowSet("k1\tTop\tr.txt\t7\t\t\t\t1", "k2\tTop\tr.txt\t7\t\t\t\t2"),
                    rows(Path.of("restart", name), "File"));
        }
        Quenlo.init(BASE, "abandon", "x.msi");
        Quenlo.addFile("k1", "Top", "r.txt", 0, source.toString());
        Quenlo.terminate();
        isTrue("terminate leaves no package", !Files.exists(Path.of("abandon", "x.msi")));
        isTrue("terminate leaves no cabinet", !Files.exists(Path.of("abandon", "media.cab")));
    }
}
