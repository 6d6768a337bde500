package com.parlo.kru.server;

import com.sun.net.httpserver.HttpExchange;

import java.io.IOException;
import java.io.OutputStream;
import java.io.PrintWriter;
import java.net.InetAddress;
import java.net.InetSocketAddress;
import java.net.Socket;
import java.net.URI;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.Locale;
import java.util.Map;
import java.util.concurrent.CountDownLatch;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.TimeUnit;

/**
 * A small web server for the launcher: serves the folder given after "-webapp" on 127.0.0.1 and returns from
 * {@code main} once it receives the shutdown request. Every answer carries the identification the launcher probes
 * for in its "Server" header.
 *
 * <p>Arguments: "-port N" (default 80), "-webapp DIR" (default "./web"), "-log" with "-logfile FILE" (default
 * "webserver.log"), "-nostdout"; anything else ("-socktimeout", "-debug", "-jsp", the launcher's own arguments) is
 * accepted and ignored.
 */
public final class HttpServer {
    public static final String IDENTIFICATION = "Jetty/4.2.20";
    public static final String SHUTDOWN_PATH = "/shutdown";

    private static final Map<String, String> TYPES = Map.of(
            "html", "text/html; charset=utf-8", "htm", "text/html; charset=utf-8", "css", "text/css",
            "js", "application/javascript", "png", "image/png", "jpg", "image/jpeg", "gif", "image/gif",
            "txt", "text/plain; charset=utf-8", "json", "application/json");

    private final Path root;
    private final PrintWriter log;
    private final CountDownLatch stopped = new CountDownLatch(1);

    private HttpServer(Path root, PrintWriter log) {
        this.root = root;
        this.log = log;
    }

    public static void main(String[] args) throws IOException, InterruptedException {
        int port = 80;
        String webapp = "./web";
        boolean logging = false;
        String logFile = "webserver.log";
        boolean stdout = true;
        for (int i = 0; i < args.length; i++) {
            switch (args[i]) {
                case "-port":
                    if (i + 1 < args.length) port = Integer.parseInt(args[++i]);
                    break;
                case "-webapp":
                    if (i + 1 < args.length) webapp = args[++i];
                    break;
                case "-logfile":
                    if (i + 1 < args.length) logFile = args[++i];
                    break;
                case "-log":
                    logging = true;
                    break;
                case "-nostdout":
                    stdout = false;
                    break;
                default:
                    break; // unknown arguments are the launcher's business
            }
        }
        PrintWriter log = logging
                ? new PrintWriter(Files.newBufferedWriter(Paths.get(logFile), StandardCharsets.UTF_8), true)
                : null;
        try {
            new HttpServer(Paths.get(webapp).toAbsolutePath().normalize(), log).serve(port, stdout);
        } finally {
            if (log != null) log.close();
        }
    }

    private void serve(int port, boolean stdout) throws IOException, InterruptedException {
        ExecutorService workers = Executors.newFixedThreadPool(4);
        com.sun.net.httpserver.HttpServer server;
        try {
            server = com.sun.net.httpserver.HttpServer.create(
                    new InetSocketAddress(InetAddress.getLoopbackAddress(), port), 16);
        } catch (IOException e) {
            workers.shutdownNow();
            throw e;
        }
        server.setExecutor(workers);
        server.createContext("/", this::handle);
        server.start();
        note("started on port " + port + " serving " + root);
        if (stdout) System.out.println("HttpServer: port " + port + ", folder " + root);
        warmUp(port);
        stopped.await();
        // Stopped and its threads ended, so that the VM can be destroyed.
        server.stop(0);
        workers.shutdown();
        workers.awaitTermination(5, TimeUnit.SECONDS);
        note("stopped");
    }

    /**
     * Answers one request of its own, so that the classes of the request path are loaded before the first client
     * (the launcher's probe) arrives; a failure only costs the first client that time.
     */
    private void warmUp(int port) {
        try (Socket socket = new Socket(InetAddress.getLoopbackAddress(), port)) {
            socket.setSoTimeout(5000);
            socket.getOutputStream().write("HEAD / HTTP/1.0\r\n\r\n".getBytes(StandardCharsets.US_ASCII));
            socket.getInputStream().readAllBytes();
        } catch (IOException e) {
            note("warm-up failed: " + e);
        }
    }

    private void note(String line) {
        if (log != null) log.println(line);
    }

    private void handle(HttpExchange exchange) throws IOException {
        try (exchange) {
            URI uri = exchange.getRequestURI();
            note(exchange.getRequestMethod() + " " + uri);
            exchange.getResponseHeaders().set("Server", IDENTIFICATION);
            String path = uri.getPath() == null ? "/" : uri.getPath();
            if (path.equals(SHUTDOWN_PATH)) {
                // The launcher hangs up without reading the answer: stop first, answer if it still listens.
                note("shutdown requested");
                stopped.countDown();
                send(exchange, 200, "text/plain", "shutting down\n".getBytes(StandardCharsets.UTF_8));
                return;
            }
            Path file = root.resolve(path.substring(1)).normalize();
            if (!file.startsWith(root)) {
                send(exchange, 403, "text/plain", "forbidden\n".getBytes(StandardCharsets.UTF_8));
                return;
            }
            if (Files.isDirectory(file)) file = file.resolve("index.html");
            if (!Files.isRegularFile(file)) {
                send(exchange, 404, "text/plain", "not found\n".getBytes(StandardCharsets.UTF_8));
                return;
            }
            String name = file.getFileName().toString();
            String extension = name.substring(name.lastIndexOf('.') + 1).toLowerCase(Locale.ROOT);
            byte[] body = exchange.getRequestMethod().equals("HEAD") ? new byte[0] : Files.readAllBytes(file);
            send(exchange, 200, TYPES.getOrDefault(extension, "application/octet-stream"), body);
        } catch (RuntimeException | IOException e) {
            note("failed: " + e);
        }
    }

    private static void send(HttpExchange exchange, int status, String type, byte[] body) throws IOException {
        exchange.getResponseHeaders().set("Content-Type", type);
        exchange.sendResponseHeaders(status, body.length == 0 ? -1 : body.length);
        if (body.length > 0) {
            try (OutputStream out = exchange.getResponseBody()) {
                out.write(body);
            }
        }
    }
}
