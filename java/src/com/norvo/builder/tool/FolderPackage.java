package com.norvo.builder.tool;

import com.norvo.builder.controller.Quenlo;

import java.util.ArrayList;
import java.util.HashMap;
import java.util.List;
import java.util.Locale;
import java.util.Map;
import java.util.UUID;

/**
 * Describes to the builder a package that installs a folder tree into
 * [ProgramFilesFolder]\product name: one directory row per folder, one component per file with
 * the file as its key path, a component that creates each empty folder, one feature holding
 * them all, an optional Start menu shortcut, and the upgrade rows through which this version
 * removes any older one of the same upgrade code.
 *
 * <p>Keys come from counters ("dir1", "cmp1", "fil1"): file names can hold characters that keys
 * cannot, and the File key is also the file's name in the cabinet.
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

    private final Product product;
    private final SourceTree.Folder root;
    private final Shortcut shortcut;

    private int directoryCount;
    private int componentCount;
    private int fileCount;
    private int emptyFolderCount;
    /** File key of every file, by its path relative to the root. */
    private final Map<String, String> fileKeys = new HashMap<>();
    private final Map<String, String> fileComponents = new HashMap<>();

    /** Checks everything that can be checked before the first row is written. */
    FolderPackage(Product product, SourceTree.Folder root, Shortcut shortcut) {
        this.product = product;
        this.root = root;
        this.shortcut = shortcut;
        String problem = WindowsNames.problem(product.name());
        if (problem != null) {
            throw new IllegalArgumentException("product name '" + product.name() + "' names the installation"
                    + " folder, but " + problem);
        }
        if (shortcut != null) {
            problem = WindowsNames.problem(shortcut.name());
            if (problem != null) {
                throw new IllegalArgumentException("shortcut name '" + shortcut.name() + "': " + problem);
            }
            if (!hasFile(root, targetPath(shortcut))) {
                throw new IllegalArgumentException("shortcut target " + shortcut.relativePath()
                        + " is not a file of the source folder");
            }
        }
    }

    private static String targetPath(Shortcut shortcut) {
        return shortcut.relativePath().replace('\\', '/').replaceAll("^/+", "");
    }

    private static boolean hasFile(SourceTree.Folder folder, String relativePath) {
        int slash = relativePath.indexOf('/');
        if (slash < 0) {
            return folder.files().stream().anyMatch(f -> f.name().equals(relativePath));
        }
        String first = relativePath.substring(0, slash);
        String rest = relativePath.substring(slash + 1);
        return folder.folders().stream().anyMatch(f -> f.name().equals(first) && hasFile(f, rest));
    }

    /** A new GUID in the form the installer's tables expect: braces, upper case. */
    static String newGuid() {
        return "{" + UUID.randomUUID().toString().toUpperCase(Locale.ROOT) + "}";
    }

    /** Writes every row and property; the caller has called init and calls flush. */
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
        Quenlo.addFeature(FEATURE, null, product.name(), "Everything " + product.name() + " installs.", 1, 1,
                INSTALL_DIR, 0);
        describeFolder(root, List.of(INSTALL_DIR), "");
        if (shortcut != null) {
            describeShortcut();
        }
        return new Counts(directoryCount, fileCount, emptyFolderCount);
    }

    /** The folder's directory key is the last of keyPath, which lists its ancestors from INSTALLDIR on. */
    private void describeFolder(SourceTree.Folder folder, List<String> keyPath, String relativePath) {
        String directoryKey = keyPath.get(keyPath.size() - 1);
        if (folder.isEmpty()) {
            // A component without a key path file has its folder as key path; its CreateFolder
            // row makes the installation create the folder and the removal delete it. The
            // removal of a file's folder gives up while an empty folder still sits in it and
            // does not come back to it once that one is gone (Wine's engine leaves it behind),
            // so the folders above an empty folder get CreateFolder rows of its component too:
            // they are then removed together with it.
            String component = "cmp" + ++componentCount;
            Quenlo.addComponent(component, newGuid(), directoryKey, 0, null);
            for (String key : keyPath) {
                Quenlo.addCreateFolder(key, component);
            }
            Quenlo.addFeatureComponent(FEATURE, component);
            emptyFolderCount++;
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
            String component = "cmp" + ++componentCount;
            String key = "fil" + ++fileCount;
            Quenlo.addComponent(component, newGuid(), directoryKey, 0, key);
            Quenlo.addFile(key, component, columns.get(index++), 0, file.path().toAbsolutePath().toString());
            Quenlo.addFeatureComponent(FEATURE, component);
            String path = relativePath + file.name();
            fileKeys.put(path, key);
            fileComponents.put(path, component);
        }
        for (SourceTree.Folder sub : folder.folders()) {
            String key = "dir" + ++directoryCount;
            Quenlo.addDirectory(key, directoryKey, columns.get(index++));
            List<String> subPath = new ArrayList<>(keyPath);
            subPath.add(key);
            describeFolder(sub, subPath, relativePath + sub.name() + "/");
        }
    }

    /**
     * A plain (not advertised) shortcut: it points at the installed file itself and belongs to
     * that file's component, so it comes and goes with the file.
     */
    private void describeShortcut() {
        String path = targetPath(shortcut);
        String key = fileKeys.get(path);
        Quenlo.addDirectory(MENU_DIR, "TARGETDIR", ".");
        Quenlo.addShortcut("AppShortcut", MENU_DIR, ShortNames.assign(List.of(shortcut.name())).get(0),
                fileComponents.get(path), "[#" + key + "]", null);
    }
}
