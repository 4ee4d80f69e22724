package com.zyn.wizard.platform.os2;

/** Remote-boot clients of the local LAN server. */
public class OS2RIPLService {
    static {
        System.loadLibrary("velmor");
    }

    public static boolean isRIPLenabled = false;
    public static boolean isRIPLselected = false;
    public static String topClientShared = null;
    public static String topClientSpecific = null;

    public native OS2RIPLClient[] findAllClients();
}
