package com.norvo.examples.ca;

import com.norvo.ca.InstallSession;
import com.norvo.ca.JavaCustomAction;
import java.nio.file.Files;
import java.nio.file.Path;

/**
 * A sample Java custom action: writes a greeting into the installation folder APPDIR and tells
 * later actions where it is through the property HELLO_FILE.
 */
public class HelloAction implements JavaCustomAction {
    @Override
    public void execute(InstallSession session) throws Exception {
        String folder = session.getPath("APPDIR");
        if (folder.isEmpty()) {
            throw new IllegalStateException("the package has no APPDIR folder");
        }
        String product = session.getProperty("ProductName");
        Path file = Path.of(folder, "hello-from-java.txt");
        Files.writeString(file, "Hello from a Java custom action installing " + product + "\n");
        session.setProperty("HELLO_FILE", file.toString());
    }
}
