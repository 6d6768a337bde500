package com.norvo.jvmhost.it;

public class NoRun {
    public NoRun(long first, long second) {
    }
}
