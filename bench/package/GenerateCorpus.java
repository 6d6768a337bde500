import java.io.IOException;
import java.io.Writer;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.Locale;
import java.util.Random;
import java.util.UUID;

/**
 * Writes the corpus of the package build benchmark: COUNT text files of 1 to 4 KB in nested
 * folders (modules of parts of 25 files; every other file with a long name), and bench.wxs, a
 * description of the same package for wixl: the same tree below ProgramFilesFolder, one
 * component per file with the file as key path, one feature, the upgrade row for older
 * versions, and the files in one embedded MSZIP cabinet.
 *
 * <pre>
 * GenerateCorpus DIR COUNT [flat]   (DIR/src holds the tree, DIR/bench.wxs the description)
 * </pre>
 *
 * With "flat" every file lies in one folder and has a long name of the same shape, so that
 * every file needs a generated short name and all of them share one prefix.
 */
public final class GenerateCorpus {
    static final String PRODUCT = "Package Bench";
    static final String UPGRADE_CODE = "{3F1C2B4A-5D6E-4F70-8A9B-0C1D2E3F4A5B}";
    private static final String[] WORDS = {"installer", "package", "component", "feature", "folder", "file",
        "cabinet", "stream", "table", "row", "column", "version", "upgrade", "product", "sequence", "media",
        "the", "a", "of", "and", "to", "is", "in", "for", "with", "on", "builds", "writes", "reads", "keeps"};
    private static final int FILES_PER_FOLDER = 25;
    private static final int PARTS_PER_MODULE = 20;

    private GenerateCorpus() {
    }

    /** A node of the generated tree: folder name, subfolders, file names. */
    private record Folder(String name, List<Folder> folders, List<String> files) {
    }

    public static void main(String[] args) throws IOException {
        if (args.length < 2 || args.length > 3 || (args.length == 3 && !args[2].equals("flat"))) {
            System.err.println("usage: GenerateCorpus DIR COUNT [flat]");
            System.exit(2);
        }
        boolean flat = args.length == 3;
        Path dir = Path.of(args[0]);
        int count = Integer.parseInt(args[1]);
        Path src = dir.resolve("src");
        Files.createDirectories(src);
        Random random = new Random(count);
        Folder root = new Folder("", new ArrayList<>(), new ArrayList<>());
        Folder module = null;
        Folder part = null;
        for (int i = 0; i < count; i++) {
            if (flat ? i == 0 : i % (FILES_PER_FOLDER * PARTS_PER_MODULE) == 0) {
                module = new Folder(String.format("module %03d", root.folders().size() + 1), new ArrayList<>(),
                        new ArrayList<>());
                root.folders().add(module);
            }
            if (flat ? i == 0 : i % FILES_PER_FOLDER == 0) {
                part = new Folder(String.format("part%02d", module.folders().size() + 1), new ArrayList<>(),
                        new ArrayList<>());
                module.folders().add(part);
                Files.createDirectories(src.resolve(module.name()).resolve(part.name()));
            }
            String name = flat ? String.format("Document %05d notes.txt", i)
                    : i % 2 == 0 ? String.format("f%05d.txt", i) : String.format("Document %05d notes.txt", i);
            part.files().add(name);
            Files.writeString(src.resolve(module.name()).resolve(part.name()).resolve(name), text(random),
                    StandardCharsets.US_ASCII);
        }
        try (Writer wxs = Files.newBufferedWriter(dir.resolve("bench.wxs"), StandardCharsets.UTF_8)) {
            writeWxs(wxs, root);
        }
    }

    private static String text(Random random) {
        int size = 1024 + random.nextInt(3 * 1024 + 1);
        StringBuilder text = new StringBuilder(size + 16);
        while (text.length() < size) {
            text.append(WORDS[random.nextInt(WORDS.length)]).append(random.nextInt(12) == 0 ? ".\n" : " ");
        }
        text.setLength(size);
        return text.toString();
    }

    private static String guid() {
        return "{" + UUID.randomUUID().toString().toUpperCase(Locale.ROOT) + "}";
    }

    private static String xml(String text) {
        return text.replace("&", "&amp;").replace("\"", "&quot;").replace("<", "&lt;");
    }

    private static void writeWxs(Writer out, Folder root) throws IOException {
        out.write("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                + "<Wix xmlns=\"http://schemas.microsoft.com/wix/2006/wi\">\n"
                + "  <Product Id=\"*\" Name=\"" + PRODUCT + "\" Language=\"1033\" Version=\"1.0.0\""
                + " Manufacturer=\"Quenlo bench\" UpgradeCode=\"" + UPGRADE_CODE + "\">\n"
                + "    <Package InstallerVersion=\"110\" Compressed=\"yes\" InstallScope=\"perMachine\"/>\n"
                + "    <Media Id=\"1\" Cabinet=\"media.cab\" EmbedCab=\"yes\"/>\n"
                + "    <Upgrade Id=\"" + UPGRADE_CODE + "\">\n"
                + "      <UpgradeVersion Minimum=\"0.0.0\" IncludeMinimum=\"yes\" Maximum=\"1.0.0\""
                + " IncludeMaximum=\"no\" Property=\"OLDERVERSIONFOUND\"/>\n"
                + "    </Upgrade>\n"
                + "    <Directory Id=\"TARGETDIR\" Name=\"SourceDir\">\n"
                + "      <Directory Id=\"ProgramFilesFolder\">\n"
                + "        <Directory Id=\"INSTALLDIR\" Name=\"" + PRODUCT + "\">\n");
        int[] counters = new int[2];
        for (Folder module : root.folders()) {
            writeFolder(out, module, "src/" + module.name(), counters, "          ");
        }
        out.write("        </Directory>\n      </Directory>\n    </Directory>\n"
                + "    <Feature Id=\"Complete\" Level=\"1\">\n");
        for (int i = 1; i <= counters[1]; i++) {
            out.write("      <ComponentRef Id=\"cmp" + i + "\"/>\n");
        }
        out.write("    </Feature>\n  </Product>\n</Wix>\n");
    }

    /** counters: [0] directories, [1] files (= components). Sources are relative to bench.wxs. */
    private static void writeFolder(Writer out, Folder folder, String source, int[] counters, String indent)
            throws IOException {
        out.write(indent + "<Directory Id=\"dir" + ++counters[0] + "\" Name=\"" + xml(folder.name()) + "\">\n");
        for (String file : folder.files()) {
            int n = ++counters[1];
            out.write(indent + "  <Component Id=\"cmp" + n + "\" Guid=\"" + guid() + "\"><File Id=\"fil" + n
                    + "\" Name=\"" + xml(file) + "\" Source=\"" + xml(source + "/" + file)
                    + "\" KeyPath=\"yes\"/></Component>\n");
        }
        for (Folder sub : folder.folders()) {
            writeFolder(out, sub, source + "/" + sub.name(), counters, indent + "  ");
        }
        out.write(indent + "</Directory>\n");
    }
}
