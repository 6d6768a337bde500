package com.norvo.bench.ca;

import com.norvo.builder.controller.Quenlo;

/** Builds the benchmark package: one folder, one Java action. Arguments: BASEDIR OUTDIR ACTION_JAR */
public final class BuildBenchPackage {
    private BuildBenchPackage() {
    }

    public static void main(String[] args) {
        Quenlo.init(args[0], args[1], "bench-action.msi");
        Quenlo.addProperty("ProductName", "Benchmark");
        Quenlo.addDirectory("TARGETDIR", "", "SourceDir");
        Quenlo.addDirectory("ProgramFilesFolder", "TARGETDIR", ".");
        Quenlo.addDirectory("APPDIR", "ProgramFilesFolder", "Bench");
        Quenlo.addComponent("Main", "{6F1A2B3C-4D5E-4F60-8A9B-0C1D2E3F4A5B}", "APPDIR", 0, null);
        Quenlo.addCreateFolder("APPDIR", "Main");
        Quenlo.addFeature("Complete", null, "Complete", null, 1, 1, "APPDIR", 0);
        Quenlo.addFeatureComponent("Complete", "Main");
        Quenlo.addJavaAction("BenchAction", 0, args[2], "com.norvo.bench.ca.BenchAction");
        Quenlo.flush();
    }
}
