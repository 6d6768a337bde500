package com.norvo.ca;

/**
 * A Java custom action: code that runs while a package is installed.
 *
 * <p>An implementing class has a public constructor without arguments. The package lists it with
 * its jar (the builder's {@code addJavaAction}); at install time the dispatcher loads the class
 * from that jar in a class loader of its own, creates one instance and calls {@link #execute}
 * once. An exception that leaves {@code execute} is reported and does not stop the actions that
 * follow, nor the installation.
 */
public interface JavaCustomAction {
    void execute(InstallSession session) throws Exception;
}
