package com.tarnwick.wizard.service;

/** The failure that the native library raises; the code says what went wrong. */
public class ServiceException extends Exception {
    private static final long serialVersionUID = 1L;
    private final int code;

    public ServiceException(int code) {
        super("ServiceException " + code);
        this.code = code;
    }

    public int getCode() {
        return code;
    }
}
