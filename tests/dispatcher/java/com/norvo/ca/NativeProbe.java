package com.norvo.ca;

import java.nio.file.Files;
import java.nio.file.Path;
import java.util.LinkedHashMap;
import java.util.Map;

/**
 * Calls the dispatcher's natives directly and writes what they return, one "name=value" line
 * each, to the file named by PROBE_OUT. The second database (PROBE_SECOND_DATABASE) has no
 * JavaAction table.
 */
public class NativeProbe {
    private final long install;
    private final long database;
    private final StringBuilder out = new StringBuilder();

    public NativeProbe(long install, long database) {
        this.install = install;
        this.database = database;
    }

    private void put(String name, Object value) {
        out.append(name).append('=').append(value).append('\n');
    }

    private String attempt(java.util.concurrent.Callable<Object> call) {
        try {
            return String.valueOf(call.call());
        } catch (Throwable t) {
            return "threw " + t.getClass().getName() + ": " + t.getMessage();
        }
    }

    public void run() throws Exception {
        Tavrin dispatcher = new Tavrin(install, database);
        Map<String, String> actions = new LinkedHashMap<>();
        dispatcher.fillActions(actions);
        put("before.actions", actions);
        put("before.extract", "[" + dispatcher.extractJar("libA") + "]");
        put("before.property", "[" + dispatcher._getProperty("Existing") + "]");
        put("before.path", "[" + dispatcher._getPath("APPDIR") + "]");

        dispatcher.init(install, database);
        dispatcher.fillActions(actions);
        put("actions", actions);
        for (String name : new String[] {null, "", "a/b", "a\\b", "..", "x..y", "../libA"}) {
            put("extract." + name, "[" + attempt(() -> dispatcher.extractJar(name)) + "]");
        }
        String jar = dispatcher.extractJar("libA");
        put("extract.libA", jar);
        put("extract.libA.data", Files.readString(Path.of(jar)));
        Files.delete(Path.of(jar));
        String missing = dispatcher.extractJar("NoSuchRow");
        put("extract.missing.size", Files.size(Path.of(missing)));
        Files.delete(Path.of(missing));
        put("property.Existing", dispatcher._getProperty("Existing"));
        put("property.missing", "[" + dispatcher._getProperty("Missing") + "]");
        put("property.quote", "[" + dispatcher._getProperty("x' OR '1'='1") + "]");
        put("set", attempt(() -> {
            dispatcher._setProperty("X", "1");
            return dispatcher._getProperty("X");
        }));
        put("set.null", attempt(() -> {
            dispatcher._setProperty(null, "v");
            return "no exception";
        }));
        put("path.APPDIR", dispatcher._getPath("APPDIR"));
        put("path.none", "[" + dispatcher._getPath("NoSuchDir") + "]");
        put("path.null", "[" + dispatcher._getPath(null) + "]");

        Map<String, String> none = new LinkedHashMap<>();
        dispatcher.init(install, Long.parseLong(System.getenv("PROBE_SECOND_DATABASE")));
        dispatcher.fillActions(none);
        put("second.actions", none);
        put("second.property", "[" + dispatcher._getProperty("Existing") + "]");
        put("second.exception", "none");  // reached: no Java exception left pending above
        Files.writeString(Path.of(System.getenv("PROBE_OUT")), out);
    }
}
