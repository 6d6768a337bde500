package com.norvo.builder.tool;

import java.io.IOException;
import java.nio.file.DirectoryStream;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.Path;
import java.nio.file.attribute.BasicFileAttributes;
import java.util.ArrayList;
import java.util.Comparator;
import java.util.List;

/**
 * The folder tree that a package installs, read from disk once before the build starts, so that
 * every name and file is checked before anything is written.
 */
final class SourceTree {
    /** The installer's FileSize column is a signed 32-bit number. */
    static final long MAX_FILE_SIZE = Integer.MAX_VALUE;

    record FileEntry(String name, Path path, long size) {
    }

    /** A folder with its subfolders and files, each sorted by name. */
    record Folder(String name, Path path, List<Folder> folders, List<FileEntry> files) {
        boolean isEmpty() {
            return folders.isEmpty() && files.isEmpty();
        }
    }

    private SourceTree() {
    }

    /**
     * Reads the tree below root. Symbolic links to files count as the files; links to folders
     * and special files are refused, as are names that Windows or the package cannot hold.
     */
    static Folder scan(Path root) throws IOException {
        if (!Files.isDirectory(root)) {
            throw new IllegalArgumentException("source folder " + root + " is not a folder");
        }
        return scan(root, root.getFileName() == null ? root.toString() : root.getFileName().toString());
    }

    private static Folder scan(Path dir, String name) throws IOException {
        List<Path> entries = new ArrayList<>();
        try (DirectoryStream<Path> stream = Files.newDirectoryStream(dir)) {
            stream.forEach(entries::add);
        }
        entries.sort(Comparator.comparing(p -> p.getFileName().toString()));
        List<Folder> folders = new ArrayList<>();
        List<FileEntry> files = new ArrayList<>();
        for (Path entry : entries) {
            String entryName = entry.getFileName().toString();
            String problem = WindowsNames.problem(entryName);
            if (problem != null) {
                throw new IllegalArgumentException(entry + ": " + problem);
            }
            // One lstat per entry; only a link costs a second look.
            BasicFileAttributes attributes = Files.readAttributes(entry, BasicFileAttributes.class,
                    LinkOption.NOFOLLOW_LINKS);
            if (attributes.isSymbolicLink() && Files.isRegularFile(entry)) {
                attributes = Files.readAttributes(entry, BasicFileAttributes.class);
            }
            if (attributes.isDirectory()) {
                folders.add(scan(entry, entryName));
            } else if (attributes.isRegularFile()) {
                if (attributes.size() > MAX_FILE_SIZE) {
                    throw new IllegalArgumentException(entry + ": " + attributes.size()
                            + " bytes is more than a package can record for one file (" + MAX_FILE_SIZE + ")");
                }
                files.add(new FileEntry(entryName, entry, attributes.size()));
            } else if (attributes.isSymbolicLink()) {
                throw new IllegalArgumentException(entry + ": symbolic links are packaged only when they"
                        + " point to a file (this one points to a folder or nowhere)");
            } else {
                throw new IllegalArgumentException(entry + ": neither a file nor a folder");
            }
        }
        return new Folder(name, dir, folders, files);
    }
}
