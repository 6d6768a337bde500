package com.norvo.builder.tool;

import com.norvo.builder.controller.Quenlo;

import java.util.ArrayList;
import java.util.HashMap;
import java.util.List;
import java.util.Map;

/**
 * Describes to the builder a package that installs a folder tree into
 * [ProgramFilesFolder]\product name: one directory row per folder, one component per file with
 * the file as its key path, a component that creates each empty folder, one feature holding
 * them all, an optional Start menu shortcut, and the upgrade row through which this version
 * removes any older one of the same upgrade code.
 *
 * <p>Keys come from counters ("dir1", "cmp1", "fil1"): file names can hold characters that keys
 * cannot, and the File key is also the file's name in the cabinet. The whole description is
 * planned, and so checked, before the first row is written.
 */
final class FolderPackage {
    static final String INSTALL_DIR = "INSTALLDIR";
    static final String FEATURE = "Complete";
    static final String MENU_DIR = "ProgramMenuFolder";
    /** Set by FindRelatedProducts to the older versions that RemoveExistingProducts removes. */
    static final String OLDER_VERSIONS = "OLDERVERSIONFOUND";

    record Product(String name, String version, String manufacturer, String upgradeCode, String productCode,
            String packageCode) {
    }

    /** A Start menu entry for the file at relativePath (with "/" between folders). */
    record Shortcut(String relativePath, String name) {
    }

    /** What the package holds, for the caller's report. */
    record Counts(int folders, int files, int emptyFolders) {
    }

    private record DirectoryRow(String key, String parent, String defaultDir) {
    }

    private record FileRow(String key, String component, String directory, String fileName, String sourcePath) {
    }

    /** An empty folder's component, and the folders it creates: the folder and those above it. */
    private record EmptyFolder(String component, String directory, List<String> createdFolders) {
    }

    private final Product product;
    private final Guids guids;
    private final List<DirectoryRow> directories = new ArrayList<>();
    private final List<FileRow> files = new ArrayList<>();
    private final List<EmptyFolder> emptyFolders = new ArrayList<>();
    /** The file of the Start menu shortcut, or null. */
    private FileRow shortcutTarget;
    private String shortcutName;
    private int componentCount;

    /** Plans the package and checks everything that can be checked before a row is written. */
    FolderPackage(Product product, SourceTree.Folder root, Shortcut shortcut, Guids guids) {
        this.product = product;
        this.guids = guids;
        String problem = WindowsNames.problem(product.name());
        if (problem != null) {
            throw new IllegalArgumentException("product name '" + product.name() + "' names the installation"
                    + " folder, but " + problem);
        }
        Map<String, FileRow> byPath = new HashMap<>();
        plan(root, List.of(INSTALL_DIR), "", byPath);
        if (shortcut != null) {
            shortcutTarget = byPath.get(shortcut.relativePath().replace('\\', '/').replaceAll("^/+", ""));
            if (shortcutTarget == null) {
                throw new IllegalArgumentException("shortcut target " + shortcut.relativePath()
                        + " is not a file of the source folder");
            }
            problem = WindowsNames.problem(shortcut.name());
            if (problem != null) {
                throw new IllegalArgumentException("shortcut name '" + shortcut.name() + "': " + problem);
            }
            shortcutName = ShortNames.assign(List.of(shortcut.name())).get(0);
        }
    }

    /** keyPath lists the folder's directory key and those above it, from INSTALLDIR on. */
    private void plan(SourceTree.Folder folder, List<String> keyPath, String relativePath, Map<String, FileRow> byPath) {
        String directoryKey = keyPath.get(keyPath.size() - 1);
        if (folder.isEmpty()) {
            // A component without a key path file has its folder as key path; its CreateFolder
            // row makes the installation create the folder and the removal delete it. The
            // removal of a file's folder gives up while an empty folder still sits in it and
            // does not come back to it once that one is gone (Wine's engine leaves it behind),
            // so the folders above an empty folder get CreateFolder rows of its component too:
            // they are then removed together with it.
            emptyFolders.add(new EmptyFolder("cmp" + ++componentCount, directoryKey, keyPath));
            return;
        }
        List<String> names = new ArrayList<>();
        folder.files().forEach(f -> names.add(f.name()));
        folder.folders().forEach(f -> names.add(f.name()));
        List<String> columns;
        try {
            columns = ShortNames.assign(names);
        } catch (IllegalArgumentException e) {
            throw new IllegalArgumentException(folder.path() + ": " + e.getMessage(), e);
        }
        int index = 0;
        for (SourceTree.FileEntry file : folder.files()) {
            FileRow row = new FileRow("fil" + (files.size() + 1), "cmp" + ++componentCount, directoryKey,
                    columns.get(index++), file.path().toAbsolutePath().toString());
            files.add(row);
            byPath.put(relativePath + file.name(), row);
        }
        for (SourceTree.Folder sub : folder.folders()) {
            String key = "dir" + (directories.size() + 1);
            directories.add(new DirectoryRow(key, directoryKey, columns.get(index++)));
            List<String> subPath = new ArrayList<>(keyPath);
            subPath.add(key);
            plan(sub, subPath, relativePath + sub.name() + "/", byPath);
        }
    }

    /**
     * Writes every row and property; the caller has called init and calls flush.
     *
     * <p>The rows go table by table, FeatureComponents and File before the Component rows they
     * name: the database library checks a new row against every row of its table when the row's
     * key texts are already in use elsewhere in the package, which makes that table's rows cost
     * time in proportion to its size. In this order only the Component rows pay it.
     */
    Counts describe() {
        Quenlo.setSummaryInfo("Installation Database", product.name(), product.manufacturer(), "Installer",
                product.name() + " " + product.version() + " by " + product.manufacturer(), "Intel;1033",
                product.packageCode());
        Quenlo.addProperty("ProductCode", product.productCode());
        Quenlo.addProperty("ProductName", product.name());
        Quenlo.addProperty("ProductVersion", product.version());
        Quenlo.addProperty("Manufacturer", product.manufacturer());
        Quenlo.addProperty("ProductLanguage", "1033");
        Quenlo.addProperty("UpgradeCode", product.upgradeCode());
        // FindRelatedProducts runs in the execute sequence with elevated rights: the property
        // reaches it only when it is secure.
        Quenlo.addProperty("SecureCustomProperties", OLDER_VERSIONS);
        // Every version below this one (no lower bound, upper bound exclusive), any language,
        // is removed before this one is installed.
        Quenlo.addUpgrade(product.upgradeCode(), null, product.version(), null, 0, null, OLDER_VERSIONS);

        Quenlo.addDirectory("TARGETDIR", "", "SourceDir");
        Quenlo.addDirectory("ProgramFilesFolder", "TARGETDIR", ".");
        Quenlo.addDirectory(INSTALL_DIR, "ProgramFilesFolder", ShortNames.assign(List.of(product.name())).get(0));
        for (DirectoryRow row : directories) {
            Quenlo.addDirectory(row.key(), row.parent(), row.defaultDir());
        }
        Quenlo.addFeature(FEATURE, null, product.name(), "Everything " + product.name() + " installs.", 1, 1,
                INSTALL_DIR, 0);
        for (FileRow row : files) {
            Quenlo.addFeatureComponent(FEATURE, row.component());
        }
        for (EmptyFolder folder : emptyFolders) {
            Quenlo.addFeatureComponent(FEATURE, folder.component());
        }
        for (FileRow row : files) {
            Quenlo.addFile(row.key(), row.component(), row.fileName(), 0, row.sourcePath());
        }
        for (FileRow row : files) {
            Quenlo.addComponent(row.component(), guids.next(), row.directory(), 0, row.key());
        }
        for (EmptyFolder folder : emptyFolders) {
            Quenlo.addComponent(folder.component(), guids.next(), folder.directory(), 0, null);
            for (String key : folder.createdFolders()) {
                Quenlo.addCreateFolder(key, folder.component());
            }
        }
        if (shortcutTarget != null) {
            // A plain (not advertised) shortcut: it points at the installed file itself and
            // belongs to that file's component, so it comes and goes with the file.
            Quenlo.addDirectory(MENU_DIR, "TARGETDIR", ".");
            Quenlo.addShortcut("AppShortcut", MENU_DIR, shortcutName, shortcutTarget.component(),
                    "[#" + shortcutTarget.key() + "]", null);
        }
        return new Counts(directories.size(), files.size(), emptyFolders.size());
    }
}
