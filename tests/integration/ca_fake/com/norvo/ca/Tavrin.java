package com.norvo.ca;

/** A dispatcher class without the (long, long) constructor the custom-action library needs. */
public final class Tavrin {
    public Tavrin() {
    }

    public void run() {
        throw new IllegalStateException("must not run");
    }
}
