package com.norvo.builder.tool.it;

import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.Random;
import java.util.TreeMap;
import java.util.TreeSet;
import java.util.stream.Stream;

/**
 * A source folder with the cases that make short names and folder rows hard: nested folders,
 * empty folders, long names that collide in 8.3 form (among files, and between files and
 * folders), a long name that equals a generated short name, names without stem or outside
 * ASCII, a 0-byte file and a file larger than a cabinet block.
 */
final class SampleTree {
    private SampleTree() {
    }

    static void write(Path root, String relative, byte[] content) throws IOException {
        Path file = root.resolve(relative);
        Files.createDirectories(file.getParent());
        Files.write(file, content);
    }

    static void write(Path root, String relative, String text) throws IOException {
        write(root, relative, text.getBytes(StandardCharsets.UTF_8));
    }

    static void create(Path root) throws IOException {
        write(root, "a.txt", "alpha\n");
        write(root, "empty.dat", new byte[0]);
        write(root, "Long File Name One.txt", "one\n");
        write(root, "Long File Name Two.txt", "two\n");
        write(root, "LONGFI~2.TXT", "a real name in the generated form\n");
        byte[] random = new byte[100_000];
        new Random(42).nextBytes(random);
        write(root, "archive.tar.gz", random);
        write(root, ".hidden", "dot file\n");
        write(root, "café menü.txt", "Windows-1252 text in the name\n");
        // Two files on Windows: its case folding leaves "ß" as it is.
        write(root, "case/ß.txt", "sharp s\n");
        write(root, "case/SS.txt", "double s\n");
        write(root, "Documents 1/x.txt", "x\n");
        write(root, "Documents 2/Long File Name One.txt", "the same long name in another folder\n");
        write(root, "Documents 3", "a file among folders of the same 8.3 stem\n");
        for (int i = 1; i <= 11; i++) {
            write(root, "reports/Report number " + i + ".csv", "month;value\n" + i + ";" + (i * 17) + "\n");
        }
        write(root, "sub/deeper/deepest/leaf.txt", "deep\n");
        Files.createDirectories(root.resolve("sub/Empty Folder"));
        Files.createDirectories(root.resolve("emptytop"));
    }

    /** Every file below root by its path relative to root, with "/" between folders. */
    static TreeMap<String, Path> files(Path root) throws IOException {
        TreeMap<String, Path> files = new TreeMap<>();
        try (Stream<Path> walk = Files.walk(root)) {
            walk.filter(Files::isRegularFile).forEach(p -> files.put(relative(root, p), p));
        }
        return files;
    }

    /** Every folder below root (root itself excluded), relative to root. */
    static TreeSet<String> folders(Path root) throws IOException {
        TreeSet<String> folders = new TreeSet<>();
        try (Stream<Path> walk = Files.walk(root)) {
            walk.filter(p -> Files.isDirectory(p) && !p.equals(root)).forEach(p -> folders.add(relative(root, p)));
        }
        return folders;
    }

    /** Folders below root that hold nothing at all. */
    static TreeSet<String> emptyFolders(Path root) throws IOException {
        TreeSet<String> empty = new TreeSet<>();
        for (String folder : folders(root)) {
            try (Stream<Path> entries = Files.list(root.resolve(folder))) {
                if (entries.findAny().isEmpty()) {
                    empty.add(folder);
                }
            }
        }
        return empty;
    }

    static String relative(Path root, Path p) {
        List<String> parts = new ArrayList<>();
        root.relativize(p).forEach(part -> parts.add(part.toString()));
        return String.join("/", parts);
    }
}
