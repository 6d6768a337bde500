package com.norvo.builder.tool;

import com.norvo.builder.BuilderException;
import com.norvo.builder.controller.Quenlo;

import java.util.ArrayList;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import java.util.Set;

/**
 * Builds an installer package that creates a folder tree for a product:
 *
 * <pre>
 * MakePackage --basedir DIR --out FOLDER --name PRODUCT --manufacturer NAME --version X.Y.Z
 *             [--package FILE.msi] [--folder REL/PATH]... [--upgrade-code GUID]
 *             [--product-code GUID] [--package-code GUID] [--imit LEVEL]
 * </pre>
 *
 * DIR holds Templates/EmptyInstaller.msi. The product installs into
 * [ProgramFilesFolder]\PRODUCT; each --folder adds a folder beneath it (parents included) that
 * the installation creates even when empty. Codes that are not given are generated; the upgrade
 * code is derived from the product name so that later versions find earlier ones.
 */
public final class MakePackage {
    static final String APP_DIR = "APPDIR";
    static final String COMPONENT = "ProductFolders";
    static final String FEATURE = "Complete";
    static final String PREVIOUS_VERSIONS = "PREVIOUSVERSIONSINSTALLED";

    private static final Set<String> KNOWN = Set.of("basedir", "out", "name", "manufacturer", "version", "package",
            "upgrade-code", "product-code", "package-code", "imit");

    private final Options options;

    private MakePackage(String[] args) {
        options = new Options(args, KNOWN, Set.of("folder"));
    }

    public static void main(String[] args) {
        try {
            String written = new MakePackage(args).build();
            System.out.println("Wrote " + written);
        } catch (IllegalArgumentException e) {
            System.err.println("MakePackage: " + e.getMessage());
            System.err.println("usage: MakePackage --basedir DIR --out FOLDER --name PRODUCT --manufacturer NAME"
                    + " --version X.Y.Z [--package FILE.msi] [--folder REL/PATH]... [--upgrade-code GUID]"
                    + " [--product-code GUID] [--package-code GUID] [--imit LEVEL]");
            System.exit(2);
        } catch (BuilderException e) {
            System.err.println("MakePackage: the builder failed: " + e.getMessage());
            System.exit(1);
        }
    }

    /** Describes the package to the builder and writes it; returns the package path. */
    private String build() {
        String product = options.required("name");
        String manufacturer = options.required("manufacturer");
        String version = options.required("version");
        String packageFile = options.get("package", product.replaceAll("[^A-Za-z0-9._-]", "") + ".msi");
        Guids guids = new Guids();
        String upgradeCode = options.has("upgrade-code") ? Guids.parse(options.get("upgrade-code", null))
                : Guids.derived("upgrade:" + product);
        String productCode = options.has("product-code") ? Guids.parse(options.get("product-code", null)) : guids.next();
        String packageCode = options.has("package-code") ? Guids.parse(options.get("package-code", null)) : guids.next();
        FolderTree folders = new FolderTree(options.all("folder"));

        if (options.has("imit")) {
            Quenlo.setImitMode(Integer.parseInt(options.get("imit", null)));
        }
        String out = options.required("out");
        Quenlo.init(options.required("basedir"), out, packageFile);
        try {
            Quenlo.setSummaryInfo("Installation Database", product, manufacturer, "Installer",
                    product + " " + version, "Intel;1033", packageCode);
            Quenlo.addProperty("ProductCode", productCode);
            Quenlo.addProperty("ProductName", product);
            Quenlo.addProperty("ProductVersion", version);
            Quenlo.addProperty("Manufacturer", manufacturer);
            Quenlo.addProperty("ProductLanguage", "1033");
            Quenlo.addProperty("UpgradeCode", upgradeCode);
            // Earlier versions of the product are removed by the installation of this one.
            Quenlo.addProperty("SecureCustomProperties", PREVIOUS_VERSIONS);
            Quenlo.addUpgrade(upgradeCode, null, version, null, 0, null, PREVIOUS_VERSIONS);

            Quenlo.addDirectory("TARGETDIR", "", "SourceDir");
            Quenlo.addDirectory("ProgramFilesFolder", "TARGETDIR", ".");
            Quenlo.addDirectory(APP_DIR, "ProgramFilesFolder", ShortNames.assign(List.of(product)).get(0));

            Quenlo.addComponent(COMPONENT, guids.next(), APP_DIR, 0, null);
            Quenlo.addCreateFolder(APP_DIR, COMPONENT);
            folders.describe(APP_DIR);
            Quenlo.addFeature(FEATURE, null, product, "Everything " + product + " installs.", 1, 1, APP_DIR, 0);
            Quenlo.addFeatureComponent(FEATURE, COMPONENT);
            Quenlo.flush();
        } finally {
            // After flush there is nothing left to abandon; after a failure the package is dropped.
            Quenlo.terminate();
        }
        return out.endsWith("/") ? out + packageFile : out + "/" + packageFile;
    }

    /** The --folder paths as a tree: each folder's children are named together, as on Windows. */
    private static final class FolderTree {
        private final Map<String, FolderTree> children = new LinkedHashMap<>();

        FolderTree(List<String> paths) {
            for (String path : paths) {
                FolderTree node = this;
                for (String part : path.split("[/\\\\]+")) {
                    if (!part.isEmpty()) {
                        node = node.children.computeIfAbsent(part, k -> new FolderTree(List.of()));
                    }
                }
            }
        }

        /** Directory and CreateFolder rows beneath `parentKey`, keys FOLDER1, FOLDER2, ... in path order. */
        void describe(String parentKey) {
            describe(parentKey, new int[] {1});
        }

        private void describe(String parentKey, int[] next) {
            List<String> names = new ArrayList<>(children.keySet());
            List<String> columns = ShortNames.assign(names);
            for (int i = 0; i < names.size(); i++) {
                String key = "FOLDER" + next[0]++;
                Quenlo.addDirectory(key, parentKey, columns.get(i));
                Quenlo.addCreateFolder(key, COMPONENT);
                children.get(names.get(i)).describe(key, next);
            }
        }
    }
}
