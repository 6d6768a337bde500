package com.norvo.builder.it;

import com.norvo.builder.BuilderException;
import com.norvo.builder.controller.Quenlo;

/**
 * A build in a process of its own, for what only a process's end or its limits show.
 *
 * <pre>
 *   abandon BASE FOLDER PAYLOAD   init, one file, then exit without flush or terminate (status 0)
 *   full BASE FOLDER PAYLOAD      init, one file, flush: status 0 on success, 3 on BuilderException
 * </pre>
 */
public final class ChildBuild {
    private ChildBuild() {
    }

    public static void main(String[] args) {
        String mode = args[0];
        String base = args[1];
        String folder = args[2];
        String payload = args[3];
        if (mode.equals("abandon")) {
            Quenlo.setImitMode(1);  // keeps the build log
        }
        try {
            Quenlo.init(base, folder, mode + ".msi");
            Quenlo.addDirectory("TARGETDIR", "", "SourceDir");
            Quenlo.addComponent("Top", "{8B7A7E0C-2C59-4F0E-9A53-1B0E2D7C0001}", "TARGETDIR", 0, null);
            Quenlo.addFile("payload", "Top", "payload.bin", 0, payload);
            if (mode.equals("abandon")) {
                System.exit(0);
            }
            Quenlo.flush();
        } catch (BuilderException e) {
            System.out.println("child: " + e.getMessage());
            Quenlo.terminate();
            System.exit(3);
        }
        System.exit(0);
    }
}
