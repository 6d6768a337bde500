package com.norvo.jvmhost.it;

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;

/** Records the handles it was built with and each run, in the file named by PROBE_OUT. */
public class Probe {
    private final long first;
    private final long second;

    public Probe(long first, long second) {
        this.first = first;
        this.second = second;
    }

    public void run() throws IOException {
        Files.writeString(Path.of(System.getenv("PROBE_OUT")), first + " " + second + " "
                + System.getProperty("java.library.path") + "\n",
                java.nio.file.StandardOpenOption.CREATE, java.nio.file.StandardOpenOption.APPEND);
    }
}
