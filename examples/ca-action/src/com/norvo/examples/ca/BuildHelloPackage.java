package com.norvo.examples.ca;

import com.norvo.builder.controller.Quenlo;
import java.nio.file.Path;
import java.util.UUID;

/**
 * Builds hello.msi: a folder "Hello" under Program Files and the sample action HelloAction
 * as a Java custom action. Arguments: BASEDIR (the build tree, which holds Templates/) OUTDIR ACTION_JAR.
 * With the Linux tree as BASEDIR installer-host runs the package; with the Windows tree it is a
 * Windows package whose action runs inside Windows Installer.
 */
public final class BuildHelloPackage {
    private BuildHelloPackage() {
    }

    public static void main(String[] args) {
        if (args.length != 3) {
            System.err.println("usage: BuildHelloPackage BASEDIR OUTDIR ACTION_JAR");
            System.exit(2);
        }
        Quenlo.init(args[0], args[1], "hello.msi");
        // What Windows Installer needs of every package: summary information and the product's identity.
        Quenlo.setSummaryInfo("Installation Database", "Hello", "Quenlo examples", "Installer",
                "Hello 1.0.0", "Intel;1033", "{" + UUID.randomUUID().toString().toUpperCase() + "}");
        Quenlo.addProperty("ProductName", "Hello");
        Quenlo.addProperty("ProductCode", "{" + UUID.randomUUID().toString().toUpperCase() + "}");
        Quenlo.addProperty("ProductVersion", "1.0.0");
        Quenlo.addProperty("Manufacturer", "Quenlo examples");
        Quenlo.addProperty("ProductLanguage", "1033");
        Quenlo.addDirectory("TARGETDIR", "", "SourceDir");
        Quenlo.addDirectory("ProgramFilesFolder", "TARGETDIR", ".");
        Quenlo.addDirectory("APPDIR", "ProgramFilesFolder", "Hello");
        Quenlo.addComponent("Main", "{0E1D2C3B-4A59-4867-9F8E-7D6C5B4A3921}", "APPDIR", 0, null);
        Quenlo.addCreateFolder("APPDIR", "Main");
        Quenlo.addFeature("Complete", null, "Hello", null, 1, 1, "APPDIR", 0);
        Quenlo.addFeatureComponent("Complete", "Main");
        Quenlo.addJavaAction("HelloAction", 0, args[2], "com.norvo.examples.ca.HelloAction");
        Quenlo.flush();
        System.out.println("wrote " + Path.of(args[1], "hello.msi"));
    }
}
