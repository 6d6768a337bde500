package com.norvo.jvmhost.it;

public class FailingRun {
    public FailingRun(long first, long second) {
    }

    public void run() {
        throw new IllegalStateException("run fails");
    }
}
