package com.norvo.jvmhost.it;

public class FailingConstructor {
    public FailingConstructor(long first, long second) {
        throw new IllegalArgumentException("constructor refuses " + first);
    }

    public void run() {
        throw new IllegalStateException("must not run");
    }
}
