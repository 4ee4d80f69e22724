package com.zyn.wizard.platform.os2;

/** Folders and icons of the Workplace Shell desktop. */
public class OS2DesktopServiceImpl {
    static {
        System.loadLibrary("velmor");
    }

    public native void removeFolder(String objectId);

    public native boolean removeIcon(String folderId, String title);

    public native String getActiveDesktop();

    public native boolean isIconInFolder(String folderId);
}
