package com.norvo.builder.tool;

import com.norvo.builder.BuilderException;
import com.norvo.builder.controller.Quenlo;

import java.util.ArrayList;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Locale;
import java.util.Map;
import java.util.UUID;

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

    private final Map<String, List<String>> options = new LinkedHashMap<>();

    private MakePackage(String[] args) {
        for (int i = 0; i < args.length; i++) {
            String key = args[i];
            if (!key.startsWith("--") || i + 1 >= args.length) {
                throw new IllegalArgumentException("expected --option value, got '" + key + "'");
            }
            options.computeIfAbsent(key.substring(2), k -> new ArrayList<>()).add(args[++i]);
        }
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

    private String one(String name) {
        List<String> values = options.get(name);
        if (values == null) {
            throw new IllegalArgumentException("--" + name + " is required");
        }
        if (values.size() != 1) {
            throw new IllegalArgumentException("--" + name + " given more than once");
        }
        return values.get(0);
    }

    private String one(String name, String fallback) {
        return options.containsKey(name) ? one(name) : fallback;
    }

    /** Describes the package to the builder and writes it; returns the package path. */
    private String build() {
        String product = one("name");
        String manufacturer = one("manufacturer");
        String version = one("version");
        String packageFile = one("package", product.replaceAll("[^A-Za-z0-9._-]", "") + ".msi");
        String upgradeCode = guid(one("upgrade-code",
                UUID.nameUUIDFromBytes(("upgrade:" + product).getBytes(java.nio.charset.StandardCharsets.UTF_8))
                        .toString()));
        String productCode = guid(one("product-code", UUID.randomUUID().toString()));
        String packageCode = guid(one("package-code", UUID.randomUUID().toString()));
        List<String> folders = options.getOrDefault("folder", List.of());

        if (options.containsKey("imit")) {
            Quenlo.setImitMode(Integer.parseInt(one("imit")));
        }
        Quenlo.init(one("basedir"), one("out"), packageFile);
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
            Quenlo.addDirectory(APP_DIR, "ProgramFilesFolder", directoryName(product, 1));

            Quenlo.addComponent(COMPONENT, guid(UUID.randomUUID().toString()), APP_DIR, 0, null);
            Quenlo.addCreateFolder(APP_DIR, COMPONENT);
            Map<String, String> keys = new LinkedHashMap<>();
            int next = 1;
            for (String folder : folders) {
                String parentKey = APP_DIR;
                String path = "";
                for (String part : folder.split("[/\\\\]+")) {
                    if (part.isEmpty()) {
                        continue;
                    }
                    path = path.isEmpty() ? part : path + "/" + part;
                    String key = keys.get(path);
                    if (key == null) {
                        key = "FOLDER" + next;
                        keys.put(path, key);
                        Quenlo.addDirectory(key, parentKey, directoryName(part, next));
                        Quenlo.addCreateFolder(key, COMPONENT);
                        next++;
                    }
                    parentKey = key;
                }
            }
            Quenlo.addFeature(FEATURE, null, product, "Everything " + product + " installs.", 1, 1, APP_DIR, 0);
            Quenlo.addFeatureComponent(FEATURE, COMPONENT);
            Quenlo.flush();
        } finally {
            // After flush there is nothing left to abandon; after a failure the package is dropped.
            Quenlo.terminate();
        }
        String out = one("out");
        return out.endsWith("/") ? out + packageFile : out + "/" + packageFile;
    }

    static String guid(String text) {
        String bare = text.replaceAll("[{}]", "");
        return "{" + UUID.fromString(bare).toString().toUpperCase(Locale.ROOT) + "}";
    }

    /**
     * A directory's name in the Directory table: the name itself when it is a valid short name,
     * otherwise a generated short name, a bar and the long name.
     */
    static String directoryName(String name, int index) {
        if (name.matches("[A-Za-z0-9_-]{1,8}(\\.[A-Za-z0-9_-]{1,3})?")) {
            return name;
        }
        String stem = name.toUpperCase(Locale.ROOT).replaceAll("[^A-Z0-9_-]", "");
        String suffix = "~" + index;
        stem = stem.substring(0, Math.min(stem.length(), 8 - suffix.length()));
        return (stem.isEmpty() ? "DIR" : stem) + suffix + "|" + name;
    }
}
