package com.norvo.jvmhost.it;

/** Has run() but no (long, long) constructor. */
public class NoHandles {
    public NoHandles(int only) {
    }

    public void run() {
        throw new IllegalStateException("must not run");
    }
}
