package com.norvo.builder;

/** A failure reported by the native package builder; the message is the builder's text. */
public class BuilderException extends RuntimeException {
    private static final long serialVersionUID = 1L;

    public BuilderException(String message) {
        super(message);
    }
}
