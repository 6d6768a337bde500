package com.norvo.builder.tool;

import com.norvo.builder.BuilderException;
import com.norvo.builder.controller.Quenlo;

import java.io.IOException;
import java.io.UncheckedIOException;
import java.nio.file.Path;
import java.util.Set;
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

    private final Options options;

    private BuildFromFolder(String[] args) {
        options = new Options(args, KNOWN, Set.of());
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
            if (e instanceof Options.UsageError) {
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

    private void build() throws IOException {
        String name = options.required("name");
        String manufacturer = options.required("manufacturer");
        String version = checkedVersion(options.required("version"));
        String upgradeCode = options.has("upgrade-code") ? Guids.parse(options.get("upgrade-code", null))
                : Guids.derived("upgrade", manufacturer, name);
        String out = options.get("out", ".");
        String packageFile = options.get("package", name.replaceAll("[^A-Za-z0-9._-]", "") + "-" + version + ".msi");
        FolderPackage.Shortcut shortcut = null;
        if (options.has("shortcut")) {
            String target = options.get("shortcut", null);
            String base = target.substring(Math.max(target.lastIndexOf('/'), target.lastIndexOf('\\')) + 1);
            shortcut = new FolderPackage.Shortcut(target, options.get("shortcut-name",
                    base.contains(".") ? base.substring(0, base.lastIndexOf('.')) : base));
        } else if (options.has("shortcut-name")) {
            throw new Options.UsageError("--shortcut-name needs --shortcut");
        }
        String basedir = options.required("basedir");
        SourceTree.Folder root = SourceTree.scan(Path.of(options.required("source")));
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
}
