package com.norvo.ca;

/** The running installation as a Java custom action sees it. */
public final class InstallSession {
    private final Tavrin dispatcher;

    InstallSession(Tavrin dispatcher) {
        this.dispatcher = dispatcher;
    }

    /** The value of a row of the package's Property table; the empty string when there is none. */
    public String getProperty(String name) {
        return dispatcher._getProperty(name);
    }

    /**
     * Writes a row of the package's Property table (inserted, or replacing the row of that name),
     * so that later actions read it.
     *
     * @throws IllegalStateException when the package refuses the row
     */
    public void setProperty(String name, String value) {
        dispatcher._setProperty(name, value);
    }

    /**
     * The full target path of a directory of the package (a key of its Directory table), ending
     * with a separator; the empty string when there is no such directory.
     */
    public String getPath(String directory) {
        return dispatcher._getPath(directory);
    }
}
