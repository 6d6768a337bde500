package com.norvo.builder.controller;

/**
 * The native package builder. Calls run on the caller's thread and either return normally or
 * throw {@link com.norvo.builder.BuilderException}; the builder keeps one build at a time for
 * the whole process, so callers must not use it from two threads at once.
 *
 * <p>Order of a build: optionally {@link #setImitMode}, then {@link #init}, the {@code add}
 * and {@code set} calls, {@link #flush} to write the package, merge modules into the written
 * file, and {@link #terminate}.
 *
 * <p>The library is loaded from the absolute path in the system property {@code quenlo.library}
 * when it is set, otherwise from the library path under the name "quenlo".
 */
public final class Quenlo {
    /** System property naming the native library file by its absolute path. */
    public static final String LIBRARY_PROPERTY = "quenlo.library";

    static {
        String path = System.getProperty(LIBRARY_PROPERTY);
        if (path != null && !path.isEmpty()) {
            System.load(path);
        } else {
            System.loadLibrary("quenlo");
        }
    }

    private Quenlo() {
    }

    public static native void addFeatureComponent(String feature, String component);

    public static native void addDirectory(String directory, String directoryParent, String defaultDir);

    public static native void addProperty(String property, String value);

    public static native void setSummaryInfo(String title, String subject, String author, String keywords,
            String comments, String template, String revisionNumber);

    public static native void addFile(String file, String component, String fileName, int flags, String sourcePath);

    public static native void addJavaAction(String action, int type, String jarPath, String className);

    public static native void init(String basedir, String targetFolder, String filename);

    public static native void flush();

    public static native void terminate();

    public static native void setImitMode(int level);

    public static native void addMergeModuleFull(String packagePath, String modulePath, String feature,
            String redirectDir);

    public static native void addMergeModule(String modulePath, String feature, String redirectDir);

    public static native void addFeature(String feature, String featureParent, String title, String description,
            int display, int level, String directory, int attributes);

    public static native void addComponent(String component, String componentId, String directory, int attributes,
            String keyPath);

    public static native void addCreateFolder(String directory, String component);

    public static native void addUpgrade(String upgradeCode, String versionMin, String versionMax, String language,
            int attributes, String remove, String actionProperty);

    public static native void addShortcut(String shortcut, String directory, String name, String component,
            String target, String arguments);
}
