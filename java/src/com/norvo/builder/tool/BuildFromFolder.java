package com.norvo.builder.tool;

import com.norvo.builder.BuilderException;
import com.norvo.builder.controller.Quenlo;

import java.io.IOException;
import java.io.UncheckedIOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Path;
import java.util.HashMap;
import java.util.Locale;
import java.util.Map;
import java.util.Set;
import java.util.UUID;
import java.util.regex.Matcher;
import java.util.regex.Pattern;

/**
 * Builds an installable package from a folder: every file below the source folder is installed
 * at the same place below [ProgramFilesFolder]\PRODUCT.
 *
 * <pre>
 * BuildFromFolder --source DIR --basedir DIR --name PRODUCT --version X.Y.Z --manufacturer NAME
 *                 [--out FOLDER] [--package FILE.msi] [--upgrade-code GUID]
 *                 [--shortcut REL/PATH/TO/FILE [--shortcut-name NAME]]
 * </pre>
 *
 * The base directory holds Templates/EmptyInstaller.msi. Every build gets a new product code and
 * package code. Builds of the same product share the upgrade code, which is derived from the
 * manufacturer and product name unless given, so that a newer version replaces an older one.
 */
public final class BuildFromFolder {
    private static final String USAGE = "usage: BuildFromFolder --source DIR --basedir DIR --name PRODUCT"
            + " --version X.Y.Z --manufacturer NAME [--out FOLDER] [--package FILE.msi]"
            + " [--upgrade-code GUID] [--shortcut REL/PATH [--shortcut-name NAME]]";
    private static final Set<String> KNOWN = Set.of("source", "basedir", "name", "version", "manufacturer", "out",
            "package", "upgrade-code", "shortcut", "shortcut-name");
    /** ProductVersion: major.minor.build (at most 255.255.65535), an optional fourth field is ignored. */
    private static final Pattern VERSION = Pattern.compile("(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,5})(\\.\\d{1,5})?");

    private static final Pattern GUID = Pattern.compile(
            "\\{?([0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12})\\}?");

    private final Map<String, String> options = new HashMap<>();

    /** A command line that cannot be read: the usage follows the message. */
    private static final class UsageError extends IllegalArgumentException {
        private static final long serialVersionUID = 1L;

        UsageError(String message) {
            super(message);
        }
    }

    private BuildFromFolder(String[] args) {
        for (int i = 0; i < args.length; i++) {
            String key = args[i];
            if (!key.startsWith("--") || !KNOWN.contains(key.substring(2))) {
                throw new UsageError("unknown option '" + key + "'");
            }
            if (i + 1 >= args.length) {
                throw new UsageError(key + " needs a value");
            }
            if (options.put(key.substring(2), args[++i]) != null) {
                throw new UsageError(key + " given more than once");
            }
        }
    }

    public static void main(String[] args) {
        if (args.length == 1 && (args[0].equals("--help") || args[0].equals("-h"))) {
            System.out.println(USAGE);
            return;
        }
        try {
            new BuildFromFolder(args).build();
        } catch (IllegalArgumentException e) {
            // Input that cannot become a package: nothing was written.
            System.err.println("BuildFromFolder: " + e.getMessage());
            if (e instanceof UsageError) {
                System.err.println(USAGE);
            }
            System.exit(2);
        } catch (BuilderException e) {
            System.err.println("BuildFromFolder: the builder failed: " + e.getMessage());
            System.exit(1);
        } catch (IOException | UncheckedIOException e) {
            System.err.println("BuildFromFolder: cannot read the source folder: " + e.getMessage());
            System.exit(1);
        }
    }

    private String required(String name) {
        String value = options.get(name);
        if (value == null || value.isEmpty()) {
            throw new UsageError("--" + name + " is required");
        }
        return value;
    }

    private void build() throws IOException {
        String name = required("name");
        String manufacturer = required("manufacturer");
        String version = checkedVersion(required("version"));
        String upgradeCode = options.containsKey("upgrade-code") ? guid(options.get("upgrade-code"))
                : "{" + UUID.nameUUIDFromBytes(("upgrade\0" + manufacturer + "\0" + name)
                        .getBytes(StandardCharsets.UTF_8)).toString().toUpperCase(Locale.ROOT) + "}";
        String out = options.getOrDefault("out", ".");
        String packageFile = options.getOrDefault("package",
                name.replaceAll("[^A-Za-z0-9._-]", "") + "-" + version + ".msi");
        FolderPackage.Shortcut shortcut = null;
        if (options.containsKey("shortcut")) {
            String target = options.get("shortcut");
            String base = target.substring(Math.max(target.lastIndexOf('/'), target.lastIndexOf('\\')) + 1);
            shortcut = new FolderPackage.Shortcut(target, options.getOrDefault("shortcut-name",
                    base.contains(".") ? base.substring(0, base.lastIndexOf('.')) : base));
        } else if (options.containsKey("shortcut-name")) {
            throw new UsageError("--shortcut-name needs --shortcut");
        }
        String basedir = required("basedir");
        SourceTree.Folder root = SourceTree.scan(Path.of(required("source")));
        Guids guids = new Guids();
        FolderPackage.Product product = new FolderPackage.Product(name, version, manufacturer, upgradeCode,
                guids.next(), guids.next());
        FolderPackage description = new FolderPackage(product, root, shortcut, guids);

        Quenlo.init(basedir, out, packageFile);
        FolderPackage.Counts counts;
        try {
            counts = description.describe();
            Quenlo.flush();
        } finally {
            // After flush there is nothing left; after a failure the unfinished package is dropped.
            Quenlo.terminate();
        }
        Path written = Path.of(out, packageFile);
        System.out.printf("Wrote %s: %d files, %d folders (%d empty), ProductCode %s, UpgradeCode %s%n",
                written, counts.files(), counts.folders(), counts.emptyFolders(), product.productCode(),
                upgradeCode);
    }

    private static String checkedVersion(String version) {
        Matcher m = VERSION.matcher(version);
        if (!m.matches() || Integer.parseInt(m.group(1)) > 255 || Integer.parseInt(m.group(2)) > 255
                || Integer.parseInt(m.group(3)) > 65535) {
            throw new IllegalArgumentException("version '" + version
                    + "' is not major.minor.build with major and minor up to 255 and build up to 65535");
        }
        return version;
    }

    private static String guid(String text) {
        Matcher m = GUID.matcher(text);
        if (!m.matches()) {
            throw new IllegalArgumentException("'" + text + "' is not a GUID (XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX)");
        }
        return "{" + m.group(1).toUpperCase(Locale.ROOT) + "}";
    }
}
