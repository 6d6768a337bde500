package com.norvo.builder.tool.it;

import com.norvo.testing.Check;

import static com.norvo.testing.Check.equal;
import static com.norvo.testing.Check.isTrue;

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.Arrays;
import java.util.HashMap;
import java.util.HashSet;
import java.util.Locale;
import java.util.Map;
import java.util.Set;
import java.util.TreeMap;
import java.util.TreeSet;
import java.util.regex.Pattern;
import java.util.stream.Collectors;
import java.util.stream.Stream;

/**
 * The folder-to-package tool run as a user runs it, its packages read back with msitools.
 *
 * <pre>
 * ToolSuite JAVA LIBRARY BUILDER_JAR BASEDIR WORKDIR
 * </pre>
 */
public final class ToolSuite {
    private static final String PRODUCT = "Tool Check Product";
    private static final String SHORT = "[A-Z0-9_~!#$%&'()@^`{}-]";
    private static final Pattern SHORT_NAME = Pattern.compile(SHORT + "{1,8}(\\." + SHORT + "{1,3})?");
    private static final Pattern VALID_SHORT_NAME = Pattern.compile(
            "[A-Za-z0-9_~!#$%&'()@^`{}-]{1,8}(\\.[A-Za-z0-9_~!#$%&'()@^`{}-]{1,3})?");
    private static final Pattern GUID = Pattern.compile("\\{[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\\}");
    private static final Pattern KEY = Pattern.compile("[A-Za-z_][A-Za-z0-9_.]{0,71}");

    private final Tool tool;
    private final Path work;

    private ToolSuite(Tool tool, Path work) {
        this.tool = tool;
        this.work = work;
    }

    public static void main(String[] args) throws IOException {
        if (args.length != 5) {
            System.err.println("usage: ToolSuite JAVA LIBRARY BUILDER_JAR BASEDIR WORKDIR");
            System.exit(2);
        }
        Path work = Path.of(args[4]).toAbsolutePath();
        // Each run starts from nothing: leftovers of an earlier run would hide missing output.
        if (Files.exists(work)) {
            try (Stream<Path> old = Files.walk(work)) {
                for (Path p : old.sorted(java.util.Comparator.reverseOrder()).toList()) {
                    Files.delete(p);
                }
            }
        }
        Files.createDirectories(work);
        ToolSuite suite = new ToolSuite(new Tool(args[0], args[1], args[2], Path.of(args[3])), work);
        Check.run("a package of a folder tree", suite::folderTree);
        Check.run("every build has its own product and package code", suite::freshCodes);
        Check.run("input that cannot become a package", suite::refusedInput);
        System.exit(Check.finish());
    }

    private Tool.Result buildTree(Path source, String packageName, String version) {
        return tool.build("--source", source.toString(), "--basedir", tool.basedir().toString(), "--out",
                work.resolve("out").toString(), "--package", packageName, "--name", PRODUCT, "--version", version,
                "--manufacturer", "Quenlo tests", "--shortcut", "reports/Report number 2.csv",
                "--shortcut-name", "Monthly Report");
    }

    private Path built(Path source, String packageName) {
        Tool.Result result = buildTree(source, packageName, "1.2.3");
        if (result.status() != 0) {
            throw new IllegalStateException("BuildFromFolder exited with " + result.status() + ":\n" + result.output());
        }
        return work.resolve("out").resolve(packageName);
    }

    /** Directory key to the folder's path below INSTALLDIR ("" for INSTALLDIR itself). */
    private static Map<String, String> folderPaths(Map<String, PackageDump.Row> directories) {
        Map<String, String> paths = new HashMap<>();
        for (String key : directories.keySet()) {
            StringBuilder path = new StringBuilder();
            String at = key;
            while (!at.equals("INSTALLDIR")) {
                PackageDump.Row row = directories.get(at);
                if (row == null) {
                    path = null;
                    break;
                }
                path.insert(0, "/" + longName(row.get("DefaultDir")));
                at = row.get("Directory_Parent");
            }
            if (path != null) {
                paths.put(key, path.length() == 0 ? "" : path.substring(1));
            }
        }
        return paths;
    }

    private static String longName(String column) {
        return column.substring(column.indexOf('|') + 1);
    }

    private void folderTree() throws IOException {
        Path source = work.resolve("src");
        SampleTree.create(source);
        Path pkg = built(source, "tree.msi");
        PackageDump dump = new PackageDump(pkg, work);

        Map<String, PackageDump.Row> directories = dump.keyed("Directory");
        equal("INSTALLDIR", "ProgramFilesFolder\tTOOLCH~1|Tool Check Product",
                directories.get("INSTALLDIR").get("Directory_Parent") + "\t"
                        + directories.get("INSTALLDIR").get("DefaultDir"));
        equal("ProgramFilesFolder", "TARGETDIR\t.", directories.get("ProgramFilesFolder").get("Directory_Parent")
                + "\t" + directories.get("ProgramFilesFolder").get("DefaultDir"));
        Map<String, String> folderOf = folderPaths(directories);
        TreeSet<String> packagedFolders = new TreeSet<>(folderOf.values());
        packagedFolders.remove("");
        equal("folders below INSTALLDIR", SampleTree.folders(source), packagedFolders);

        // Files: each source file once, at its folder, with its size and the next sequence number.
        Map<String, PackageDump.Row> files = dump.keyed("File");
        TreeMap<String, PackageDump.Row> fileAt = new TreeMap<>();
        for (PackageDump.Row row : files.values()) {
            String folder = folderOf.get(dump.keyed("Component").get(row.get("Component_")).get("Directory_"));
            String name = longName(row.get("FileName"));
            fileAt.put(folder == null || folder.isEmpty() ? name : folder + "/" + name, row);
        }
        TreeMap<String, Path> sourceFiles = SampleTree.files(source);
        equal("files", sourceFiles.keySet(), fileAt.keySet());
        equal("File rows", sourceFiles.size(), files.size());
        for (Map.Entry<String, Path> file : sourceFiles.entrySet()) {
            PackageDump.Row row = fileAt.get(file.getKey());
            if (row != null) {
                equal("FileSize of " + file.getKey(), Long.toString(Files.size(file.getValue())), row.get("FileSize"));
            }
        }
        Set<String> sequences = files.values().stream().map(r -> r.get("Sequence")).collect(Collectors.toSet());
        equal("sequence numbers", Stream.iterate(1, i -> i + 1).limit(files.size()).map(String::valueOf)
                .collect(Collectors.toSet()), sequences);
        equal("Media rows", "1\t" + files.size() + "\t\t#media.cab\t\t", dump.table("Media").stream()
                .map(r -> String.join("\t", r.fields().values())).collect(Collectors.joining("\n")));

        checkNames(directories, files, dump.keyed("Component"));
        checkComponents(dump, directories, folderOf, source);
        checkProduct(dump, fileAt);

        // The files msiextract unpacks equal the source files byte for byte.
        Path unpacked = dump.extract(work).resolve("Program Files").resolve(PRODUCT);
        TreeMap<String, Path> extracted = SampleTree.files(unpacked);
        equal("unpacked files", sourceFiles.keySet(), extracted.keySet());
        for (Map.Entry<String, Path> file : sourceFiles.entrySet()) {
            Path copy = extracted.get(file.getKey());
            if (copy != null) {
                isTrue("unpacked " + file.getKey() + " differs from the source",
                        Arrays.equals(Files.readAllBytes(file.getValue()), Files.readAllBytes(copy)));
            }
        }
    }

    /**
     * FileName and DefaultDir: a valid 8.3 long name alone, any other behind a generated upper case
     * short name; short names unique within each folder, files and folders together.
     */
    private void checkNames(Map<String, PackageDump.Row> directories, Map<String, PackageDump.Row> files,
            Map<String, PackageDump.Row> components) {
        Map<String, Set<String>> shortNamesIn = new HashMap<>();
        Map<String, String> columnOf = new HashMap<>();
        for (Map.Entry<String, PackageDump.Row> dir : directories.entrySet()) {
            String parent = dir.getValue().get("Directory_Parent");
            if (!dir.getKey().startsWith("dir")) {
                continue;
            }
            columnOf.put(parent + "\t" + dir.getKey(), dir.getValue().get("DefaultDir"));
        }
        for (Map.Entry<String, PackageDump.Row> file : files.entrySet()) {
            String folder = components.get(file.getValue().get("Component_")).get("Directory_");
            columnOf.put(folder + "\t" + file.getKey(), file.getValue().get("FileName"));
        }
        for (Map.Entry<String, String> entry : columnOf.entrySet()) {
            String column = entry.getValue();
            String folder = entry.getKey().substring(0, entry.getKey().indexOf('\t'));
            int bar = column.indexOf('|');
            String shortName = bar < 0 ? column : column.substring(0, bar);
            if (bar < 0) {
                isTrue(column + " stands alone but is not a valid 8.3 name", VALID_SHORT_NAME.matcher(column).matches());
            } else {
                isTrue(column + ": the short name is not 8.3 in upper case", SHORT_NAME.matcher(shortName).matches());
                isTrue(column + ": the long name is a valid 8.3 name and needs no short one",
                        !VALID_SHORT_NAME.matcher(column.substring(bar + 1)).matches());
            }
            isTrue(column + ": short name taken twice in " + folder, shortNamesIn
                    .computeIfAbsent(folder, k -> new HashSet<>()).add(shortName.toUpperCase(Locale.ROOT)));
        }
        // The generated names are the tool's own convention in the familiar "~N" shape (Windows'
        // exact algorithm turns to hashed names after a few collisions); the checks above, a
        // valid 8.3 name unique in its folder, are what the installer needs. These pin the
        // convention: the first free number per prefix, a real entry's name never reused.
        Set<String> columns = new HashSet<>(columnOf.values());
        for (String expected : new String[] {"a.txt", "empty.dat", "LONGFI~1.TXT|Long File Name One.txt",
            "LONGFI~3.TXT|Long File Name Two.txt", "LONGFI~2.TXT", "ARCHIV~1.GZ|archive.tar.gz", "HIDDEN~1|.hidden",
            "CAF_ME~1.TXT|café menü.txt", "EMPTYF~1|Empty Folder", "emptytop", "leaf.txt",
            "SS.txt", "_~1.TXT|ß.txt"}) {
            isTrue("no name column " + expected, columns.contains(expected));
        }
        isTrue("'Documents 2' is a name space of its own: it holds LONGFI~1.TXT too", columnOf.values().stream()
                .filter("LONGFI~1.TXT|Long File Name One.txt"::equals).count() == 2);
    }

    /** One component per file, keyed by it; a component per empty folder; all in the one feature. */
    private void checkComponents(PackageDump dump, Map<String, PackageDump.Row> directories,
            Map<String, String> folderOf, Path source) throws IOException {
        Map<String, PackageDump.Row> components = dump.keyed("Component");
        Map<String, PackageDump.Row> files = dump.keyed("File");
        Set<String> ids = new HashSet<>();
        for (Map.Entry<String, PackageDump.Row> c : components.entrySet()) {
            String id = c.getValue().get("ComponentId");
            isTrue(c.getKey() + ": ComponentId " + id + " is not an upper case GUID in braces", GUID.matcher(id).matches());
            isTrue("ComponentId " + id + " used twice", ids.add(id));
            String keyPath = c.getValue().get("KeyPath");
            if (!keyPath.isEmpty()) {
                PackageDump.Row file = files.get(keyPath);
                isTrue(c.getKey() + ": key path " + keyPath + " is no file of the component",
                        file != null && file.get("Component_").equals(c.getKey()));
            }
        }
        for (Map.Entry<String, PackageDump.Row> file : files.entrySet()) {
            PackageDump.Row component = components.get(file.getValue().get("Component_"));
            isTrue(file.getKey() + ": its component does not have it as key path",
                    component != null && component.get("KeyPath").equals(file.getKey()));
        }
        for (String table : new String[] {"Directory", "Component", "File"}) {
            for (String key : dump.keyed(table).keySet()) {
                isTrue(table + " key '" + key + "' is not an identifier of at most 72 characters",
                        KEY.matcher(key).matches());
            }
        }

        // An empty folder's component sits in it with no key path file; its CreateFolder rows
        // name the folder and every folder above it up to INSTALLDIR, so that all of them go
        // when the product is removed.
        Map<String, TreeSet<String>> createdBy = new TreeMap<>();
        for (PackageDump.Row row : dump.table("CreateFolder")) {
            createdBy.computeIfAbsent(row.get("Component_"), k -> new TreeSet<>()).add(folderOf.get(row.get("Directory_")));
        }
        TreeSet<String> emptyFolders = new TreeSet<>();
        for (Map.Entry<String, TreeSet<String>> entry : createdBy.entrySet()) {
            PackageDump.Row component = components.get(entry.getKey());
            String folder = component == null ? null : folderOf.get(component.get("Directory_"));
            isTrue("CreateFolder component " + entry.getKey() + " has a key path file or lies outside INSTALLDIR",
                    folder != null && component.get("KeyPath").isEmpty());
            if (folder == null) {
                continue;
            }
            emptyFolders.add(folder);
            TreeSet<String> chain = new TreeSet<>(Set.of(""));
            for (int slash = folder.indexOf('/'); slash > 0; slash = folder.indexOf('/', slash + 1)) {
                chain.add(folder.substring(0, slash));
            }
            chain.add(folder);
            equal("folders created by " + entry.getKey(), chain, entry.getValue());
        }
        equal("folders created empty", SampleTree.emptyFolders(source), emptyFolders);

        equal("features", Set.of("Complete"), dump.keyed("Feature").keySet());
        Set<String> featured = new TreeSet<>();
        for (PackageDump.Row row : dump.table("FeatureComponents")) {
            isTrue("component " + row.get("Component_") + " in feature " + row.get("Feature_"),
                    row.get("Feature_").equals("Complete"));
            featured.add(row.get("Component_"));
        }
        equal("components of the feature", new TreeSet<>(components.keySet()), featured);
        isTrue("no directory row points to a missing parent", directories.values().stream()
                .allMatch(r -> r.get("Directory_Parent").isEmpty() || directories.containsKey(r.get("Directory_Parent"))));
    }

    /** Properties, the upgrade row that removes older versions, summary information, shortcut. */
    private void checkProduct(PackageDump dump, TreeMap<String, PackageDump.Row> fileAt) throws IOException {
        Map<String, String> properties = dump.properties();
        equal("ProductName", PRODUCT, properties.get("ProductName"));
        equal("ProductVersion", "1.2.3", properties.get("ProductVersion"));
        equal("Manufacturer", "Quenlo tests", properties.get("Manufacturer"));
        isTrue("ProductCode " + properties.get("ProductCode"), GUID.matcher(properties.getOrDefault("ProductCode", ""))
                .matches());
        String upgradeCode = properties.getOrDefault("UpgradeCode", "");
        isTrue("UpgradeCode " + upgradeCode, GUID.matcher(upgradeCode).matches());
        equal("Upgrade rows", Set.of(upgradeCode + "\t\t1.2.3\t\t0\t\tOLDERVERSIONFOUND"), dump.table("Upgrade")
                .stream().map(r -> String.join("\t", r.fields().values())).collect(Collectors.toSet()));
        isTrue("OLDERVERSIONFOUND is not secure: " + properties.get("SecureCustomProperties"),
                Arrays.asList(properties.getOrDefault("SecureCustomProperties", "").split(";"))
                        .contains("OLDERVERSIONFOUND"));
        equal("package code", true, GUID.matcher(dump.summary().getOrDefault("Revision number (UUID)", "")).matches());

        PackageDump.Row target = fileAt.get("reports/Report number 2.csv");
        equal("Shortcut", "AppShortcut\tProgramMenuFolder\tMONTHL~1|Monthly Report\t" + target.get("Component_")
                + "\t[#" + target.get("File") + "]\t", dump.table("Shortcut").stream()
                        .map(r -> r.fields().values().stream().limit(6).collect(Collectors.joining("\t")))
                        .collect(Collectors.joining("\n")));
        equal("ProgramMenuFolder", "TARGETDIR", dump.keyed("Directory").get("ProgramMenuFolder").get("Directory_Parent"));
    }

    private void freshCodes() throws IOException {
        Path source = work.resolve("codes");
        SampleTree.create(source);
        PackageDump first = new PackageDump(built(source, "first.msi"), work);
        PackageDump second = new PackageDump(built(source, "second.msi"), work);
        isTrue("both builds have ProductCode " + first.properties().get("ProductCode"),
                !first.properties().get("ProductCode").equals(second.properties().get("ProductCode")));
        String revision = "Revision number (UUID)";
        isTrue("both builds have package code " + first.summary().get(revision),
                !first.summary().get(revision).equals(second.summary().get(revision)));
        equal("UpgradeCode of the same product", first.properties().get("UpgradeCode"),
                second.properties().get("UpgradeCode"));
    }

    private interface Setup {
        void run(Path source) throws IOException;
    }

    private void refusedInput() throws IOException {
        Setup oneFile = s -> SampleTree.write(s, "ok.txt", "ok\n");
        Object[][] cases = {
            // name, source setup, extra options (replacing the defaults), exit status, message part
            {"names equal but for case", (Setup) s -> {
                SampleTree.write(s, "Readme.txt", "1");
                SampleTree.write(s, "README.txt", "2");
            }, new String[0], 2, "differ only in case"},
            {"a colon in a name", (Setup) s -> SampleTree.write(s, "sub/a:b.txt", "x"), new String[0], 2,
                "does not allow the character ':'"},
            {"a name outside the package's code page", (Setup) s -> SampleTree.write(s, "日本.txt", "x"),
                new String[0], 2, "code page"},
            {"a name with a trailing dot", (Setup) s -> SampleTree.write(s, "name.", "x"), new String[0], 2,
                "trailing dot"},
            {"a link to a folder", (Setup) s -> {
                Files.createDirectories(s.resolve("real"));
                Files.createSymbolicLink(s.resolve("link"), s.resolve("real"));
            }, new String[0], 2, "symbolic links"},
            {"a version of two fields", oneFile, new String[] {"--version", "1.0"}, 2, "is not major.minor.build"},
            {"a major version above 255", oneFile, new String[] {"--version", "256.0.0"}, 2, "is not major.minor.build"},
            {"an upgrade code that is no GUID", oneFile, new String[] {"--upgrade-code", "1234"}, 2, "is not a GUID"},
            {"a shortcut to a missing file", oneFile, new String[] {"--shortcut", "missing.txt"}, 2,
                "is not a file of the source folder"},
            {"a source that is no folder", (Setup) s -> { }, new String[] {"--source", "/nonexistent/folder"}, 2,
                "is not a folder"},
            {"an unknown option", oneFile, new String[] {"--colour", "red"}, 2, "unknown option '--colour'"},
            {"a base directory without the template", oneFile, new String[] {"--basedir", "/nonexistent"}, 1,
                "the builder failed"},
        };
        int n = 0;
        for (Object[] c : cases) {
            Path source = work.resolve("refused").resolve(Integer.toString(++n));
            Files.createDirectories(source);
            ((Setup) c[1]).run(source);
            Path out = work.resolve("refused-out").resolve(Integer.toString(n));
            Map<String, String> options = new java.util.LinkedHashMap<>(Map.of("--source", source.toString(),
                    "--basedir", tool.basedir().toString(), "--out", out.toString(), "--package", "p.msi",
                    "--name", PRODUCT, "--version", "1.0.0", "--manufacturer", "Quenlo tests"));
            String[] extra = (String[]) c[2];
            for (int i = 0; i < extra.length; i += 2) {
                options.put(extra[i], extra[i + 1]);
            }
            Tool.Result result = tool.build(options.entrySet().stream()
                    .flatMap(e -> Stream.of(e.getKey(), e.getValue())).toArray(String[]::new));
            equal(c[0] + ": exit status (output: " + result.output().strip() + ")", c[3], result.status());
            isTrue(c[0] + ": the message does not say '" + c[4] + "': " + result.output(),
                    result.output().contains((String) c[4]));
            isTrue(c[0] + ": a package was written", !Files.exists(out.resolve("p.msi")));
        }
    }
}
