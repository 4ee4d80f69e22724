package com.zyn.wizard.platform.os2;

/** Desktop objects, profiles, syslevel files and the feature installer. */
public class OS2PlatformPackServiceImpl {
    static {
        System.loadLibrary("velmor");
    }

    public native String getBootPartition();

    public native int createObject(String className, String title, String setup,
                                   String location, int flag);

    public native void destroyObject(String objectId);

    public native String queryObjectPath(int objectHandle);

    public native String readLongNameEA(String path);

    public native int openPrf(String file);

    public native void closePrf(int profile);

    public native String[] queryPrfProfile();

    public native String queryPrfString(int profile, String application, String key);

    public native void writePrfString(int profile, String application, String key,
                                      String value);

    public native OS2Syslevel getSyslevelInfo(String file);

    public native int getFIFeature(String featureId, String startFolder);

    public native String resolveFIVariables(int value, String variable, boolean flag);
}
