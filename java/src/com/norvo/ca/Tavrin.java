package com.norvo.ca;

import java.io.File;
import java.net.URL;
import java.net.URLClassLoader;
import java.util.LinkedHashMap;
import java.util.Map;

/**
 * The dispatcher of a package's Java custom actions. The custom-action library constructs it
 * inside the installer process with the installer handle and the package database's handle, and
 * calls {@link #run}, which runs every action of the package's JavaAction table in table order.
 *
 * <p>The natives come from the copy of the custom-action library that was extracted beside the
 * dispatcher, in the VM's library path.
 */
public final class Tavrin {
    private static final String LIBRARY_FILE = "tavrin.dll";

    static {
        loadLibrary();
    }

    private final long installHandle;
    private final long databaseHandle;

    public Tavrin(long installHandle, long databaseHandle) {
        this.installHandle = installHandle;
        this.databaseHandle = databaseHandle;
    }

    public void run() {
        init(installHandle, databaseHandle);
        Map<String, String> actions = new LinkedHashMap<>();
        fillActions(actions);
        InstallSession session = new InstallSession(this);
        for (Map.Entry<String, String> action : actions.entrySet()) {
            runAction(action.getKey(), action.getValue(), session);
        }
    }

    // One action failing is told on standard error; the next one runs all the same.
    private void runAction(String jarName, String className, InstallSession session) {
        String jar = null;
        try {
            jar = extractJar(jarName);
            if (jar == null || jar.isEmpty()) {
                throw new IllegalStateException("its jar \"" + jarName + "\" cannot be extracted");
            }
            URL[] path = {new File(jar).toURI().toURL()};
            try (URLClassLoader loader = new URLClassLoader(path, Tavrin.class.getClassLoader())) {
                Class<? extends JavaCustomAction> type =
                        Class.forName(className, true, loader).asSubclass(JavaCustomAction.class);
                type.getConstructor().newInstance().execute(session);
            }
        } catch (Throwable failure) {
            System.err.println("Java action " + className + " (jar " + jarName + ") failed: " + failure);
            failure.printStackTrace();
        } finally {
            if (jar != null && !jar.isEmpty() && !new File(jar).delete()) {
                System.err.println("Cannot delete the extracted jar " + jar);
            }
        }
    }

    private static void loadLibrary() {
        String path = System.getProperty("java.library.path", "");
        for (String folder : path.split(File.pathSeparator)) {
            File library = new File(folder, LIBRARY_FILE);
            if (!folder.isEmpty() && library.isFile()) {
                System.load(library.getAbsolutePath());
                return;
            }
        }
        throw new UnsatisfiedLinkError(LIBRARY_FILE + " is not in the library path " + path);
    }

    native void init(long hInstall, long hDatabase);

    native void fillActions(Map<String, String> actions);

    native String extractJar(String jarId);

    native String _getProperty(String name);

    native void _setProperty(String name, String value);

    native String _getPath(String folder);
}
