package com.norvo.builder.tool.it;

import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.concurrent.TimeUnit;

/** Runs a program the way a user does: its own process, its exit status and its output. */
final class Tool {
    record Result(int status, String output) {
    }

    private final String java;
    private final String library;
    private final String builderJar;
    private final Path basedir;

    Tool(String java, String library, String builderJar, Path basedir) {
        this.java = java;
        this.library = library;
        this.builderJar = builderJar;
        this.basedir = basedir;
    }

    Path basedir() {
        return basedir;
    }

    /** BuildFromFolder with the given options. */
    Result build(String... options) {
        List<String> command = new ArrayList<>(List.of(java, "-Dquenlo.library=" + library, "-cp", builderJar,
                "com.norvo.builder.tool.BuildFromFolder"));
        command.addAll(Arrays.asList(options));
        return run(command);
    }

    /** Any program; the output holds standard output and standard error together. */
    static Result run(List<String> command) {
        try {
            Process process = new ProcessBuilder(command).redirectErrorStream(true).start();
            byte[] output = process.getInputStream().readAllBytes();
            if (!process.waitFor(300, TimeUnit.SECONDS)) {
                process.destroyForcibly();
                throw new IllegalStateException(String.join(" ", command) + ": timed out");
            }
            return new Result(process.exitValue(), new String(output, StandardCharsets.UTF_8));
        } catch (IOException e) {
            throw new IllegalStateException(String.join(" ", command) + ": " + e, e);
        } catch (InterruptedException e) {
            Thread.currentThread().interrupt();
            throw new IllegalStateException("interrupted", e);
        }
    }

    /** A program that must succeed; returns its output. */
    static String check(String... command) {
        Result result = run(Arrays.asList(command));
        if (result.status() != 0) {
            throw new IllegalStateException(String.join(" ", command) + " exited with " + result.status() + ": "
                    + result.output());
        }
        return result.output();
    }
}
