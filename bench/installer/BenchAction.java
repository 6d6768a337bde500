package com.norvo.bench.ca;

import com.norvo.ca.InstallSession;
import com.norvo.ca.JavaCustomAction;
import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;

/**
 * The benchmark's action: a modest piece of install-time work (a settings file written into the
 * installation folder). Run as a custom action it takes the folder from the session; run by
 * {@code java -cp} it takes it from the command line.
 */
public class BenchAction implements JavaCustomAction {
    static void work(Path folder) throws IOException {
        StringBuilder settings = new StringBuilder();
        for (int i = 0; i < 2000; i++) {
            settings.append("key").append(i).append('=').append(Integer.toHexString(i * 7919)).append('\n');
        }
        Files.writeString(folder.resolve("settings.properties"), settings);
    }

    @Override
    public void execute(InstallSession session) throws IOException {
        work(Path.of(session.getPath("APPDIR")));
    }

    public static void main(String[] args) throws IOException {
        work(Path.of(args[0]));
    }
}
