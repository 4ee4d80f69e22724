package com.zyn.wizard.platform.os2;

/** The process environment and commands run after the installer ends. */
public class OS2SystemUtilServiceImpl {
    static {
        System.loadLibrary("velmor");
    }

    public native String getEnvironmentVariable(String name);

    public native void execCmdAfterExit(String command);
}
