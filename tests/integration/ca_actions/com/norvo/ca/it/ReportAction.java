package com.norvo.ca.it;

import com.norvo.ca.InstallSession;
import com.norvo.ca.JavaCustomAction;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.StandardOpenOption;

/** Appends what the session shows it to APPDIR/report.txt: one line per run. */
public class ReportAction implements JavaCustomAction {
    @Override
    public void execute(InstallSession session) throws Exception {
        String line = "HELLO_FILE=" + session.getProperty("HELLO_FILE")
                + "|APPDIR=" + session.getPath("APPDIR")
                + "|Docs=" + session.getPath("Docs")
                + "|NoSuchDir=" + session.getPath("NoSuchDir")
                + "|NoSuchProperty=" + session.getProperty("NoSuchProperty")
                + "|quote=" + session.getProperty("x' OR '1'='1") + "\n";
        Files.writeString(Path.of(session.getPath("APPDIR"), "report.txt"), line, StandardOpenOption.CREATE,
                StandardOpenOption.APPEND);
    }
}
