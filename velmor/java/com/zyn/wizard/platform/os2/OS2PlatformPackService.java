package com.zyn.wizard.platform.os2;

/** The creation modes that callers pass to createObject. */
public class OS2PlatformPackService {
    public static int CO_FAILIFEXISTS = 10;
    public static int CO_REPLACEIFEXISTS = 11;
}
