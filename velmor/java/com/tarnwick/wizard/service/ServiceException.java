package com.tarnwick.wizard.service;

/** The failure that the native library raises; the code says what went wrong. */
public class ServiceException extends Exception {
    private static final long serialVersionUID = 1L;
    private final int code;
    /** For tests of the native side: the constructor throws IllegalStateException. */
    public static volatile boolean throwing = false;

    public ServiceException(int code) {
        super("ServiceException " + code);
        if (throwing) {
            throw new IllegalStateException("ServiceException.<init>");
        }
        this.code = code;
    }

    public int getCode() {
        return code;
    }
}
